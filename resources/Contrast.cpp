#include "resources/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor withLightness(const QColor &colour, double lightness)
{
    return QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(), float(lightness));
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor &one, const QColor &other)
{
    const double a = relativeLuminance(one);
    const double b = relativeLuminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &ground, double wanted)
{
    if (ratio(colour, ground) >= wanted)
        return colour;
    // Away from the ground's own luminance: darker on a light ground.
    const bool darker = relativeLuminance(ground) > 0.18;
    const QColor end = withLightness(colour, darker ? 0.0 : 1.0);
    if (ratio(end, ground) < wanted) {
        const QColor black(Qt::black);
        const QColor white(Qt::white);
        return ratio(black, ground) >= ratio(white, ground) ? black : white;
    }
    // The lightness that just reaches `wanted`, found by halving; a little
    // beyond it, so that rounding to whole channel values keeps it.
    const double target = wanted + 0.05;
    double near = colour.lightnessF();
    double far = darker ? 0.0 : 1.0;
    if (ratio(end, ground) < target)
        return end;
    for (int step = 0; step < 20; ++step) {
        const double middle = (near + far) / 2;
        if (ratio(withLightness(colour, middle), ground) >= target)
            far = middle;
        else
            near = middle;
    }
    return withLightness(colour, far);
}

} // namespace Contrast
