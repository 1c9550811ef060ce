#include "resources/AppFonts.h"

#include <QFontDatabase>
#include <QStringList>

QString AppFonts::family()
{
    return QStringLiteral("Droid Arabic Naskh");
}

QString AppFonts::latinFamily()
{
    return QStringLiteral("Noto Sans");
}

void AppFonts::registerFonts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QStringList faces;
    for (const QString &file : {QStringLiteral("DroidNaskh-Bold.ttf"), QStringLiteral(":DroidNaskh-Regular.ttf")}) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0)
            faces += QFontDatabase::applicationFontFamilies(id);
    }
    // Installed Naskh faces serve when neither file could be registered.
    faces << QStringLiteral("Noto Naskh Arabic") << QStringLiteral("Droid Arabic Naskh UI");
    // Last, so the Naskh stays the face and only draws what the Naskh lacks.
    faces << latinFamily();
    faces.removeAll(family());
    faces.removeDuplicates();
    QFont::insertSubstitutions(family(), faces);
}

QFont AppFonts::font(int pixelSize)
{
    registerFonts();
    QFont font(family());
    font.setPixelSize(pixelSize);
    return font;
}
