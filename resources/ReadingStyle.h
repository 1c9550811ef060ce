#pragma once

#include <QString>
#include <QStringList>

// How the reader likes the texts set: the face, the space between lines and
// the alignment of the paragraphs. Both reading panes and the printed page
// follow it.
struct ReadingStyle
{
    static constexpr int MinLineSpacing = 100;
    static constexpr int MaxLineSpacing = 250;
    static constexpr int LineSpacingStep = 10;
    // Longer than any family name a font file gives.
    static constexpr int MaxFamilyLength = 200;

    // A face that covers Persian; empty for the program's own Naskh.
    QString family;
    // The height of a line in percent of the face's own.
    int lineSpacing = MinLineSpacing;
    // Justified paragraphs, or set to the right as they are by default.
    bool justified = false;

    bool operator==(const ReadingStyle &other) const
    {
        return family == other.family && lineSpacing == other.lineSpacing && justified == other.justified;
    }
    bool operator!=(const ReadingStyle &other) const { return !(*this == other); }

    // The face to draw with: `family`, or the program's Naskh.
    QString face() const;
    // The style with its values in their bounds and a family that is
    // installed and covers Persian (the program's Naskh otherwise), whatever
    // was stored.
    ReadingStyle bounded() const;

    // The faces a reader may choose: the program's Naskh first, then every
    // installed face with the letters Persian adds to Arabic.
    static QStringList installedFaces();
    static bool coversPersian(const QString &family);
};
