#pragma once

#include <QColor>

// How far apart two colours are for the eye, by the WCAG 2 formulas: the
// relative luminance of a colour and the contrast ratio of two, from 1
// (the same) to 21 (black on white).
namespace Contrast {

double relativeLuminance(const QColor &colour);
double ratio(const QColor &one, const QColor &other);

// `colour` with its HSL lightness moved as little as it takes to stand at
// least `wanted` from `ground`, hue and saturation kept; black or white
// when no lightness of that hue gets there.
QColor readableOn(const QColor &colour, const QColor &ground, double wanted);

} // namespace Contrast
