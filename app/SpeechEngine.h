#pragma once

#include <QLocale>
#include <QObject>
#include <QStringList>

// What reading aloud asks of a speech service: the desktop's, through Qt
// Speech, in the program; one that records what it is told in tests.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    // How long the desktop's service may take to answer at first.
    static constexpr int AnswerLimitMs = 8000;
    // How long the hand-over waits for the service to let go.
    static constexpr int ShutDownLimitMs = 1500;

    using QObject::QObject;

    // Whether the service is still being reached; settled() follows.
    virtual bool connecting() const { return false; }
    // Whether the service took the connection but did not answer in time.
    virtual bool silent() const { return false; }
    // Whether the service can speak at all.
    virtual bool available() const = 0;
    // The names of the voices that speak `language`.
    virtual QStringList voices(QLocale::Language language) const = 0;
    // Speaks from now on with voice `name`, one of voices().
    virtual void useVoice(const QString &name) = 0;
    virtual void say(const QString &text) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends the text being spoken; spoken() does not follow.
    virtual void stop() = 0;
    // Lets go of the service before the process ends, waiting for it at
    // most `limitMs`; nothing can be spoken after it.
    virtual void shutDown(int limitMs) { Q_UNUSED(limitMs) }

    // The service of this desktop, reached on a thread of its own so that a
    // service that never answers holds no window; or one that is not
    // available when the program was built without Qt Speech.
    static SpeechEngine *desktop(QObject *parent, int answerLimitMs = AnswerLimitMs);

signals:
    // The text of the last say() has been spoken to its end.
    void spoken();
    // connecting() is over: the service answered, or did not in time.
    void settled();
};
