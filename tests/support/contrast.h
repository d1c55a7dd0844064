/*
 * WCAG relative luminance and contrast ratio for QColor, for tests that check colour pairs.
 */
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// Relative luminance and contrast ratio as WCAG defines them.
inline double wcag_luminance(const QColor &colour)
{
    // Linearises an sRGB channel given in 0 to 1; e.g. 0.5 gives about 0.214.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double wcag_contrast(const QColor &a, const QColor &b)
{
    const double la = wcag_luminance(a);
    const double lb = wcag_luminance(b);
    // Ranges from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
