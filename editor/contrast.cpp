/*
 * Measures how strongly two colours contrast and moves a text colour's lightness until it stands
 * out from its background. contrastRatio() linearises the channels and weighs them into one
 * luminance per colour. readableColor() measures again for each shade it tries and stops at the
 * first that suffices.
 */
#include "editor/contrast.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableColor(const QColor &color, const QColor &background, double minimum)
{
    if (contrastRatio(color, background) >= minimum)
        return color;
    // Towards white on a dark background, towards black on a light one (whichever reads better
    // at its end), in small steps of lightness, the hue and saturation kept.
    const bool dark = contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background);
    const QColor hsl = color.toHsl();
    QColor tried = color;
    for (int step = 1; step <= 100; ++step) {
        // A lightness of 0.4 becomes 0.7 at step 50 on a dark background and 0.2 on a light one.
        const double lightness = dark ? hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0
                                      : hsl.lightnessF() * (1.0 - step / 100.0);
        tried = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
        if (contrastRatio(tried, background) >= minimum)
            return tried;
    }
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor textBackground()
{
    return QGuiApplication::palette().color(QPalette::Base);
}
