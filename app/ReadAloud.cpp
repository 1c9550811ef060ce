#include "app/ReadAloud.h"

#include "app/SpeechEngine.h"
#include "resources/PaneLayers.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// One letter is enough, and the script is shared: Arabic text counts as well.
bool inArabicScript(const QString &text)
{
    for (const QChar letter : text) {
        if (letter.script() == QChar::Script_Arabic)
            return true;
    }
    return false;
}

} // namespace

ReadAloud::ReadAloud(QObject *parent)
    : QObject(parent)
{
}

QString ReadAloud::noVoiceText()
{
    return QStringLiteral(u"صدای فارسی برای خواندن متن پیدا نشد. بستهٔ espeak-ng و speech-dispatcher را نصب کنید.");
}

QString ReadAloud::unavailableText()
{
    return QStringLiteral(u"خواندن متن با صدا در این رایانه در دسترس نیست.");
}

QString ReadAloud::nothingToReadText()
{
    return QStringLiteral(u"متنی برای خواندن نیست.");
}

QString ReadAloud::silentServiceText()
{
    return QStringLiteral(
        u"سرویس گفتار (speech-dispatcher) پاسخ نمی‌دهد و متن خوانده نمی‌شود. اگر بعداً پاسخ دهد، دوباره امتحان کنید.");
}

void ReadAloud::setEngine(SpeechEngine *speechEngine)
{
    stop();
    if (engine)
        disconnect(engine, nullptr, this, nullptr);
    engine = speechEngine;
    if (engine) {
        connect(engine, &SpeechEngine::spoken, this, &ReadAloud::speakNext);
        connect(engine, &SpeechEngine::settled, this, [this] {
            if (current == State::Starting)
                begin();
        });
    }
}

SpeechEngine *ReadAloud::speech()
{
    // Made late: the service is reached only by someone who wants to listen.
    if (!engine)
        setEngine(SpeechEngine::desktop(this));
    return engine;
}

bool ReadAloud::read(QTextEdit *textPane)
{
    stop();
    QList<Paragraph> found;
    bool persian = false;
    for (QTextBlock block = textPane ? textPane->document()->begin() : QTextBlock(); block.isValid();
         block = block.next()) {
        const QString text = block.text().trimmed();
        if (text.isEmpty())
            continue;
        persian = persian || inArabicScript(text);
        found.append({block.blockNumber(), text});
    }
    if (found.isEmpty()) {
        emit message(nothingToReadText());
        return false;
    }
    next = 0;
    pane = textPane;
    paragraphs = found;
    needsPersian = persian;
    // Another text in the pane ends the reading of this one.
    changed = connect(textPane->document(), &QTextDocument::contentsChanged, this, &ReadAloud::stop);
    if (!speech()->connecting())
        return begin();
    setState(State::Starting);
    return true;
}

bool ReadAloud::begin()
{
    SpeechEngine *service = engine;
    QString refusal;
    if (!service->available()) {
        refusal = service->silent() ? silentServiceText() : unavailableText();
    } else if (needsPersian) {
        const QStringList voices = service->voices(QLocale::Persian);
        if (voices.isEmpty())
            refusal = noVoiceText();
        else
            service->useVoice(voices.first());
    }
    if (!refusal.isEmpty()) {
        disconnect(changed);
        paragraphs.clear();
        setState(State::Idle);
        emit message(refusal);
        return false;
    }
    setState(State::Speaking);
    speakNext();
    return true;
}

void ReadAloud::speakNext()
{
    if (current != State::Speaking && current != State::Paused)
        return;
    if (!pane || next >= paragraphs.size()) {
        stop();
        return;
    }
    const Paragraph &paragraph = paragraphs.at(next++);
    mark(paragraph.block);
    engine->say(paragraph.text);
}

void ReadAloud::pause()
{
    if (current != State::Speaking)
        return;
    engine->pause();
    setState(State::Paused);
}

void ReadAloud::resume()
{
    if (current != State::Paused)
        return;
    engine->resume();
    setState(State::Speaking);
}

void ReadAloud::stop()
{
    if (current == State::Idle)
        return;
    if (current != State::Starting)
        engine->stop();
    disconnect(changed);
    if (pane)
        PaneLayers::set(pane, PaneLayers::Layer::ReadAloud, {});
    paragraphs.clear();
    next = 0;
    setState(State::Idle);
}

void ReadAloud::shutDown()
{
    stop();
    if (engine)
        engine->shutDown(SpeechEngine::ShutDownLimitMs);
}

int ReadAloud::paragraph() const
{
    return current == State::Idle || current == State::Starting || next == 0 ? -1 : paragraphs.at(next - 1).block;
}

void ReadAloud::mark(int block)
{
    QTextEdit::ExtraSelection selection;
    QTextCursor at(pane->document()->findBlockByNumber(block));
    selection.cursor = at;
    selection.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    selection.format.setBackground(pane->palette().highlight());
    selection.format.setForeground(pane->palette().highlightedText());
    PaneLayers::set(pane, PaneLayers::Layer::ReadAloud, {selection});
    // The pane follows the voice; the caret there lets a screen reader follow too.
    pane->setTextCursor(at);
    pane->ensureCursorVisible();
}

void ReadAloud::setState(State state)
{
    if (state == current)
        return;
    current = state;
    emit stateChanged(state);
}
