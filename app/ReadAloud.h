#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTextEdit;
class SpeechEngine;

// Reads the paragraphs of a pane aloud one after another and marks the one
// being read. Persian text is read only with a Persian voice: where there is
// none it says so instead of reading with a voice of another language.
class ReadAloud : public QObject
{
    Q_OBJECT

public:
    // Starting: waiting for the speech service to answer.
    enum class State { Idle, Starting, Speaking, Paused };

    explicit ReadAloud(QObject *parent = nullptr);

    // The engine to speak through; the desktop's is made when first needed.
    void setEngine(SpeechEngine *engine);

    // Starts reading `pane` (none when no text is in front) from its first
    // paragraph, once the service has answered. False, with a message(),
    // when it cannot be read.
    bool read(QTextEdit *pane);
    void pause();
    void resume();
    void stop();
    // Stops and lets go of the speech service for good, as the program ends.
    void shutDown();

    State state() const { return current; }
    // The number of the text block being read, or -1.
    int paragraph() const;

    static QString noVoiceText();
    static QString unavailableText();
    static QString nothingToReadText();
    static QString silentServiceText();

signals:
    void stateChanged(ReadAloud::State state);
    // A word for the user, in Persian.
    void message(const QString &text);

private:
    struct Paragraph
    {
        int block;
        QString text;
    };
    SpeechEngine *speech();
    // Reads the paragraphs found, or says why it cannot.
    bool begin();
    void speakNext();
    void mark(int block);
    void setState(State state);

    SpeechEngine *engine = nullptr;
    QPointer<QTextEdit> pane;
    QMetaObject::Connection changed;
    QList<Paragraph> paragraphs;
    int next = 0;
    bool needsPersian = false;
    State current = State::Idle;
};
