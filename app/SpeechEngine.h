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
    using QObject::QObject;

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

    // The service of this desktop, or one that is not available when the
    // program was built without Qt Speech.
    static SpeechEngine *desktop(QObject *parent);

signals:
    // The text of the last say() has been spoken to its end.
    void spoken();
};
