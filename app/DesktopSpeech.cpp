// The desktop's speech service through Qt Speech, when the build has it.

#include "app/SpeechEngine.h"

#ifdef SORVAND_HAVE_SPEECH
#include <QHash>
#include <QTextToSpeech>
#include <QVoice>
#endif

namespace {

#ifdef SORVAND_HAVE_SPEECH

// Turns the engine's state changes into one spoken() for a text that ran to its end. A Ready state
// alone proves nothing, so say() sets expecting, Speaking then sets started, and only with both
// does Ready count.
class QtSpeech : public SpeechEngine
{
public:
    explicit QtSpeech(QObject *parent)
        : SpeechEngine(parent)
        , speech(new QTextToSpeech(this))
    {
        connect(speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking && expecting)
                started = true;
            // Ready again after speaking: the text is done.
            if (state == QTextToSpeech::Ready && expecting && started) {
                // Cleared before the signal: a slot may call say() for the next text at once, and
                // clearing afterwards would wipe the flags of that new text.
                expecting = started = false;
                emit spoken();
            }
        });
    }

    bool available() const override { return speech->state() != QTextToSpeech::Error; }

    // Also fills known, which useVoice reads, so call this first. A name found under several
    // locales is kept once, with the first of them.
    QStringList voices(QLocale::Language language) const override
    {
        // The speech-dispatcher backend lists the voices of the current
        // locale only, so each locale of the language is visited.
        QStringList names;
        const QLocale before = speech->locale();
        const QList<QLocale> locales = speech->availableLocales();
        for (const QLocale &locale : locales) {
            if (locale.language() != language)
                continue;
            speech->setLocale(locale);
            const QList<QVoice> found = speech->availableVoices();
            for (const QVoice &voice : found) {
                if (voice.locale().language() != language || names.contains(voice.name()))
                    continue;
                names.append(voice.name());
                known.insert(voice.name(), {locale, voice});
            }
        }
        // The visit moved the engine through other locales; put back the one it had.
        speech->setLocale(before);
        return names;
    }

    void useVoice(const QString &name) override
    {
        // A name that voices() has not listed leaves the current voice as it is.
        const auto found = known.constFind(name);
        if (found == known.cend())
            return;
        // The locale goes first, because changing it can make the engine choose another voice.
        speech->setLocale(found->locale);
        speech->setVoice(found->voice);
    }

    void say(const QString &text) override
    {
        // Set before the engine is called, since its state may change within the call. With
        // started false, a Ready left over from an earlier text is not taken for the end of this
        // one.
        expecting = true;
        started = false;
        speech->say(text);
    }

    void pause() override { speech->pause(); }
    void resume() override { speech->resume(); }

    void stop() override
    {
        // Cleared first, so the Ready that follows a stop does not emit spoken().
        expecting = started = false;
        speech->stop();
    }

private:
    struct Known
    {
        // The locale the engine was set to when it listed the voice.
        QLocale locale;
        QVoice voice;
    };
    QTextToSpeech *speech;
    mutable QHash<QString, Known> known;
    bool expecting = false;
    bool started = false;
};

#endif

// A build without Qt Speech: nothing can be spoken.
class NoSpeech : public SpeechEngine
{
public:
    using SpeechEngine::SpeechEngine;
    bool available() const override { return false; }
    QStringList voices(QLocale::Language) const override { return {}; }
    void useVoice(const QString &) override { }
    void say(const QString &) override { }
    void pause() override { }
    void resume() override { }
    void stop() override { }
};

} // namespace

// The build decides which class is made; callers learn from available() whether anything can be
// spoken.
SpeechEngine *SpeechEngine::desktop(QObject *parent)
{
#ifdef SORVAND_HAVE_SPEECH
    return new QtSpeech(parent);
#else
    return new NoSpeech(parent);
#endif
}
