#include "app/SpeechEngine.h"

#ifdef SORVAND_HAVE_SPEECH
#include "app/DesktopSpeech.h"
#endif

namespace {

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

SpeechEngine *SpeechEngine::desktop(QObject *parent, int answerLimitMs)
{
#ifdef SORVAND_HAVE_SPEECH
    return new DesktopSpeech(parent, answerLimitMs);
#else
    Q_UNUSED(answerLimitMs)
    return new NoSpeech(parent);
#endif
}
