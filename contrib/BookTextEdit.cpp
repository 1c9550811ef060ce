#include "contrib/BookTextEdit.h"

#include <QDebug>
#include <QMimeData>
#include <QStringList>
#include <QTextCursor>

namespace {

// Line breaks are not counted. The loop also runs at start == size, for an empty last line, and
// ends because start then moves past the size.
qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

const QString heldNote = QStringLiteral(
    "این متن سطری بلندتر از %1 نویسه دارد و برای ویرایش نشان داده نمی‌شود؛ آغاز سطرهای آن در زیر آمده است. "
    "«ثبت مطلب» همه متن را ذخیره می‌کند و «انصراف» آن را کنار می‌گذارد.");

QString preview(const QString &text)
{
    QStringList shown{heldNote.arg(BookTextEdit::MaxLaidOutLine), QString()};
    qsizetype start = 0;
    for (int line = 0; line < BookTextEdit::ShownLines && start <= text.size(); ++line) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const qsizetype length = end - start;
        shown.append(text.mid(start, std::min<qsizetype>(length, BookTextEdit::ShownLineStart))
                     + (length > BookTextEdit::ShownLineStart ? QStringLiteral("…") : QString()));
        start = end + 1;
    }
    // True only when the loop stopped at its line limit with lines left over, which the last
    // ellipsis shows.
    if (start <= text.size())
        shown.append(QStringLiteral("…"));
    return shown.join(QLatin1Char('\n'));
}

} // namespace

BookTextEdit::BookTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    // A book is Persian: its lines read right to left even where they start
    // with the Latin "<s>" mark or a digit.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    document()->setDefaultTextOption(option);
}

QString BookTextEdit::bookText() const
{
    return holding ? held : toPlainText();
}

void BookTextEdit::setBookText(const QString &text)
{
    holding = longestLine(text) > MaxLaidOutLine;
    // Set on both paths, so a short text put in after a held one makes the box editable again.
    setReadOnly(holding);
    if (!holding) {
        held.clear();
        setPlainText(text);
        return;
    }
    qDebug() << "a text with a line of more than" << MaxLaidOutLine << "characters is held, not laid out";
    held = text;
    setPlainText(preview(text));
}

void BookTextEdit::insertFromMimeData(const QMimeData *source)
{
    // While a text is held, a paste would land in the preview and never reach bookText().
    if (holding || !source->hasText())
        return;
    const QString pasted = source->text();
    if (longestLine(pasted) <= MaxLaidOutLine) {
        textCursor().insertText(pasted);
        ensureCursorVisible();
        return;
    }
    const QTextCursor cursor = textCursor();
    QString whole = toPlainText();
    // The paste is merged into the full text first, so the long line never enters the layout.
    // Without a selection the replaced length is 0 and this is a plain insertion.
    whole.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), pasted);
    setBookText(whole);
}
