#pragma once

#include <QFont>
#include <QString>

// The program's one font family and its registration.
class AppFonts
{
public:
    static QString family();

    // Registers the font file beside the program and the compiled-in font,
    // then maps the family name onto the Naskh face that was registered (or
    // an installed one), so the name never falls back to an unrelated face.
    static void registerFonts();

    static QFont font(int pixelSize);
};
