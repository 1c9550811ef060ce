#include "app/DesktopSpeech.h"

#include <QSemaphore>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>

namespace {

// How long a lookup of voices the service did not list at first may take.
constexpr int LookUpLimitMs = 3000;

// Threads of services that never let go; the process ends with them.
QList<QThread *> &abandonedThreads()
{
    static QList<QThread *> threads;
    return threads;
}

} // namespace

SpeechService::SpeechService(std::shared_ptr<SpeechAnswers> answers)
    : answers(std::move(answers))
{
}

SpeechService::~SpeechService()
{
    delete speech;
}

void SpeechService::open()
{
    // The client connects here and waits for the service's first answers.
    speech = new QTextToSpeech(this);
    connect(speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking && expecting)
            started = true;
        // Ready again after speaking: the text is done.
        if (state == QTextToSpeech::Ready && expecting && started) {
            expecting = started = false;
            emit spoken();
        }
    });
    const bool works = speech->state() != QTextToSpeech::Error;
    {
        QMutexLocker lock(&answers->mutex);
        answers->available = works;
    }
    if (works)
        lookUp(QLocale::Persian);
    emit opened();
}

void SpeechService::lookUp(int language)
{
    // The speech-dispatcher backend lists the voices of the current locale
    // only, so each locale of the language is visited.
    QStringList names;
    QHash<QString, SpeechAnswers::Known> found;
    const QLocale before = speech->locale();
    const QList<QLocale> locales = speech->availableLocales();
    for (const QLocale &locale : locales) {
        if (locale.language() != language)
            continue;
        speech->setLocale(locale);
        const QList<QVoice> voices = speech->availableVoices();
        for (const QVoice &voice : voices) {
            if (voice.locale().language() != language || names.contains(voice.name()))
                continue;
            names.append(voice.name());
            found.insert(voice.name(), {locale, voice});
        }
    }
    speech->setLocale(before);
    QMutexLocker lock(&answers->mutex);
    answers->voices.insert(language, names);
    answers->known.insert(found);
}

void SpeechService::useVoice(const QString &name)
{
    SpeechAnswers::Known voice;
    {
        QMutexLocker lock(&answers->mutex);
        const auto at = answers->known.constFind(name);
        if (at == answers->known.cend())
            return;
        voice = *at;
    }
    speech->setLocale(voice.locale);
    speech->setVoice(voice.voice);
}

void SpeechService::say(const QString &text)
{
    expecting = true;
    started = false;
    speech->say(text);
}

void SpeechService::pause()
{
    speech->pause();
}

void SpeechService::resume()
{
    speech->resume();
}

void SpeechService::stop()
{
    expecting = started = false;
    speech->stop();
}

DesktopSpeech::DesktopSpeech(QObject *parent, int answerLimitMs)
    : SpeechEngine(parent)
    , answers(std::make_shared<SpeechAnswers>())
    , thread(new QThread)
    , service(new SpeechService(answers))
{
    thread->setObjectName(QStringLiteral("speech"));
    service->moveToThread(thread);
    connect(service, &SpeechService::spoken, this, &SpeechEngine::spoken);
    connect(service, &SpeechService::opened, this, [this] {
        if (phase != Phase::Connecting && phase != Phase::Silent)
            return;
        QMutexLocker lock(&answers->mutex);
        phase = answers->available ? Phase::Open : Phase::Unavailable;
        lock.unlock();
        emit settled();
    });
    thread->start();
    post([](SpeechService *to) { to->open(); });
    QTimer::singleShot(answerLimitMs, this, [this] {
        if (phase != Phase::Connecting)
            return;
        // An answer that comes later still opens the service.
        phase = Phase::Silent;
        emit settled();
    });
}

DesktopSpeech::~DesktopSpeech()
{
    shutDown(ShutDownLimitMs);
}

template <class Call> void DesktopSpeech::post(Call call)
{
    if (phase == Phase::Closed)
        return;
    SpeechService *to = service;
    QMetaObject::invokeMethod(
        to, [to, call] { call(to); }, Qt::QueuedConnection);
}

QStringList DesktopSpeech::voices(QLocale::Language language) const
{
    if (phase != Phase::Open)
        return {};
    {
        QMutexLocker lock(&answers->mutex);
        const auto at = answers->voices.constFind(language);
        if (at != answers->voices.cend())
            return *at;
    }
    // A language not looked up at first: asked for, within a bound.
    auto done = std::make_shared<QSemaphore>();
    SpeechService *to = service;
    QMetaObject::invokeMethod(
        to,
        [to, language, done] {
            to->lookUp(language);
            done->release();
        },
        Qt::QueuedConnection);
    if (!done->tryAcquire(1, LookUpLimitMs))
        return {};
    QMutexLocker lock(&answers->mutex);
    return answers->voices.value(language);
}

void DesktopSpeech::useVoice(const QString &name)
{
    post([name](SpeechService *to) { to->useVoice(name); });
}

void DesktopSpeech::say(const QString &text)
{
    post([text](SpeechService *to) { to->say(text); });
}

void DesktopSpeech::pause()
{
    post([](SpeechService *to) { to->pause(); });
}

void DesktopSpeech::resume()
{
    post([](SpeechService *to) { to->resume(); });
}

void DesktopSpeech::stop()
{
    post([](SpeechService *to) { to->stop(); });
}

void DesktopSpeech::shutDown(int limitMs)
{
    if (phase == Phase::Closed)
        return;
    disconnect(service, nullptr, this, nullptr);
    // The client goes on the thread it was made on; closing it ends the
    // client's own reader thread too.
    post([](SpeechService *to) {
        // Deleted as the thread ends, after this call has returned.
        to->deleteLater();
        QThread::currentThread()->quit();
    });
    phase = Phase::Closed;
    service = nullptr;
    if (thread->wait(limitMs))
        delete thread;
    else
        abandonedThreads().append(thread);
    thread = nullptr;
}
