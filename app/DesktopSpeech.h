#pragma once

#include "app/SpeechEngine.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QVoice>

#include <memory>

class QTextToSpeech;
class QThread;

// What the speech service told its thread, read by the window's thread.
struct SpeechAnswers
{
    struct Known
    {
        QLocale locale;
        QVoice voice;
    };
    QMutex mutex;
    bool available = false;
    // Voice names by language, once looked up.
    QHash<int, QStringList> voices;
    QHash<QString, Known> known;
};

// The desktop's speech service through Qt Speech, on the thread the
// service's client is made on: its calls may block for as long as the
// service takes to answer.
class SpeechService : public QObject
{
    Q_OBJECT

public:
    explicit SpeechService(std::shared_ptr<SpeechAnswers> answers);
    ~SpeechService() override;

    // Reaches the service and looks up its Persian voices; opened() follows.
    void open();
    void lookUp(int language);
    void useVoice(const QString &name);
    void say(const QString &text);
    void pause();
    void resume();
    void stop();

signals:
    void opened();
    void spoken();

private:
    std::shared_ptr<SpeechAnswers> answers;
    QTextToSpeech *speech = nullptr;
    bool expecting = false;
    bool started = false;
};

// The window's side of the desktop's service: it asks the service's thread
// and never waits on it for longer than a bound.
class DesktopSpeech : public SpeechEngine
{
    Q_OBJECT

public:
    DesktopSpeech(QObject *parent, int answerLimitMs);
    ~DesktopSpeech() override;

    bool connecting() const override { return phase == Phase::Connecting; }
    bool silent() const override { return phase == Phase::Silent; }
    bool available() const override { return phase == Phase::Open; }
    QStringList voices(QLocale::Language language) const override;
    void useVoice(const QString &name) override;
    void say(const QString &text) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void shutDown(int limitMs) override;

private:
    enum class Phase { Connecting, Open, Unavailable, Silent, Closed };
    template <class Call> void post(Call call);

    std::shared_ptr<SpeechAnswers> answers;
    QThread *thread;
    SpeechService *service;
    Phase phase = Phase::Connecting;
};
