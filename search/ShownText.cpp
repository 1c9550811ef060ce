#include "search/ShownText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {

bool endsParagraph(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

QString persianNumber(qsizetype number)
{
    return QLocale(QLocale::Persian, QLocale::Iran).toString(qlonglong(number));
}

const QString CutNote = QString::fromUtf8(
    "این متن بلندتر از آن است که یکجا نشان داده شود: %1 نویسه‌ی نخست آن از %2 نویسه نشان داده می‌شود. "
    "متن کامل در کتابخانه همان‌طور که بود می‌ماند.");
const QString BrokenNote = QString::fromUtf8(
    "بندهای بسیار بلند این متن برای نمایش شکسته شده‌اند؛ متن در کتابخانه همان‌طور که بود می‌ماند.");

} // namespace

namespace ShownText {

bool withinBounds(const QString &text, bool rich)
{
    if (text.size() > MaxCharacters)
        return false;
    qsizetype run = 0;
    for (const QChar c : text) {
        if (endsParagraph(c) || (rich && (c == QLatin1Char('<') || c == QLatin1Char('>')))) {
            run = 0;
            continue;
        }
        if (++run > MaxParagraph)
            return false;
    }
    return true;
}

Shown bounded(const QString &plain)
{
    Shown shown;
    QString out;
    out.reserve(std::min(plain.size(), MaxCharacters) + std::min(plain.size(), MaxCharacters) / MaxParagraph + 1);
    qsizetype paragraphStart = 0;
    qsizetype taken = 0;
    for (; taken < plain.size() && out.size() < MaxCharacters; ++taken) {
        const QChar c = plain.at(taken);
        out += c;
        if (endsParagraph(c)) {
            paragraphStart = out.size();
            continue;
        }
        if (out.size() - paragraphStart < MaxParagraph)
            continue;
        // At a blank in the paragraph's last quarter, which becomes the
        // line break; else right here, never between the halves of a pair.
        qsizetype blank = -1;
        for (qsizetype at = out.size() - 1; at > out.size() - MaxParagraph / 4; --at) {
            if (out.at(at).isSpace()) {
                blank = at;
                break;
            }
        }
        if (blank >= 0) {
            out[blank] = QLatin1Char('\n');
            paragraphStart = blank + 1;
        } else if (out.back().isHighSurrogate()) {
            out.insert(out.size() - 1, QLatin1Char('\n'));
            paragraphStart = out.size() - 1;
        } else {
            out += QLatin1Char('\n');
            paragraphStart = out.size();
        }
        shown.broken = true;
    }
    shown.cut = taken < plain.size();
    if (shown.cut && !out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    QStringList notes;
    if (shown.cut)
        notes << CutNote.arg(persianNumber(MaxCharacters), persianNumber(plain.size()));
    if (shown.broken)
        notes << BrokenNote;
    shown.text = notes.isEmpty() ? out : QLatin1Char('[') + notes.join(QLatin1Char(' ')) + QLatin1String("]\n\n") + out;
    return shown;
}

} // namespace ShownText
