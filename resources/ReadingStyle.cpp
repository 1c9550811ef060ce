#include "resources/ReadingStyle.h"

#include "resources/AppFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

#include <algorithm>

QString ReadingStyle::face() const
{
    return family.isEmpty() ? AppFonts::family() : family;
}

ReadingStyle ReadingStyle::bounded() const
{
    ReadingStyle style = *this;
    style.lineSpacing = std::clamp(lineSpacing, MinLineSpacing, MaxLineSpacing);
    if (style.family == AppFonts::family() || style.family.size() > MaxFamilyLength
        || !installedFaces().contains(style.family))
        style.family.clear();
    return style;
}

bool ReadingStyle::coversPersian(const QString &family)
{
    // The letters Persian writes that Arabic does not, and the Persian yeh
    // and keheh; a face without them draws Persian from a fallback.
    static const char16_t letters[] = {0x067e, 0x0686, 0x0698, 0x06af, 0x06a9, 0x06cc};
    QFont font(family);
    font.setPixelSize(16);
    // Taken from the face's own file, so that no fallback face answers.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Arabic);
    if (!raw.isValid() || raw.familyName() != family)
        return false;
    return std::all_of(std::begin(letters), std::end(letters),
                       [&raw](char16_t c) { return raw.supportsCharacter(QChar(c)); });
}

QStringList ReadingStyle::installedFaces()
{
    // Fonts are installed before the program starts; one look is enough.
    static const QStringList faces = [] {
        AppFonts::registerFonts();
        QStringList found{AppFonts::family()};
        // The faces the program's family name stands for are that family.
        const QStringList own = QFont::substitutes(AppFonts::family());
        const QStringList families = QFontDatabase::families(QFontDatabase::Arabic);
        for (const QString &family : families) {
            if (!own.contains(family, Qt::CaseInsensitive) && !QFontDatabase::isPrivateFamily(family)
                && coversPersian(family))
                found.append(family);
        }
        found.removeDuplicates();
        return found;
    }();
    return faces;
}
