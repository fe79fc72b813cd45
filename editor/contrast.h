#pragma once

#include <QColor>

// Colours of text that stay readable on the palette in use, light or dark.

// The contrast ratio of two colours as the WCAG measure it: from 1 (the same) to 21 (black on
// white).
double contrastRatio(const QColor &a, const QColor &b);

// The colour itself when it reads well enough on background (a ratio of at least minimum),
// else the same hue made lighter (on a dark background) or darker (on a light one) until it
// does, or white or black when no shade of it does.
QColor readableColor(const QColor &color, const QColor &background, double minimum = 4.5);

// The background of text in the application's palette (QPalette::Base).
QColor textBackground();
