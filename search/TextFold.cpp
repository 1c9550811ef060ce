#include "search/TextFold.h"

#include "search/PersianLetters.h"

#include <QChar>

namespace {

constexpr char16_t Tatweel = 0x0640;

bool dropped(char16_t c)
{
    return PersianLetters::isVowelMark(c) || c == PersianLetters::nonJoiner || c == Tatweel;
}

char16_t plain(char16_t c)
{
    for (const PersianLetters::SameLetter &same : PersianLetters::sameLetters) {
        if (same.persian == c)
            return PersianLetters::plainLetter(same.arabic);
    }
    return PersianLetters::plainLetter(c);
}

} // namespace

namespace TextFold {

QString fold(QStringView text, QList<int> *origin)
{
    QString out;
    out.reserve(text.size());
    if (origin) {
        origin->clear();
        origin->reserve(text.size());
    }
    const auto keep = [&](QChar c, int from) {
        out += c;
        if (origin)
            origin->append(from);
    };
    for (int at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.isSpace()) {
            if (!out.endsWith(QLatin1Char(' ')))
                keep(QLatin1Char(' '), at);
            continue;
        }
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(at + 1)));
            keep(QChar(QChar::highSurrogate(folded)), at);
            keep(QChar(QChar::lowSurrogate(folded)), at + 1);
            ++at;
            continue;
        }
        if (dropped(c.unicode()))
            continue;
        keep(QChar(plain(c.toCaseFolded().unicode())), at);
    }
    return out;
}

} // namespace TextFold
