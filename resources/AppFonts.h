#pragma once

#include <QFont>
#include <QString>

// The program's one font family and its registration.
class AppFonts
{
public:
    static QString family();
    // The face that draws Latin letters, which the Naskh faces lack. Its
    // digits are the Naskh's own, so both scripts stand at one size.
    static QString latinFamily();

    // Registers the font file beside the program and the compiled-in font,
    // then maps the family name onto the Naskh face that was registered (or
    // an installed one) followed by the Latin face, so the name never falls
    // back to an unrelated face.
    // Runs once; later calls do nothing.
    static void registerFonts();

    // The family at the given pixel size, registered first if need be, so a
    // window built without the program's start-up still gets the real faces.
    static QFont font(int pixelSize);
};
