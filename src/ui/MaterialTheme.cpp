/*
 * Derives every colour of the visual theme from one palette, with no state of its own. Most values
 * are copied from the palette; the contrast colours depend only on its brightness.
 */
#include "ui/MaterialTheme.h"

// Replaces the alpha instead of multiplying it: a colour already at 0.5 given 0.4 ends at 0.4,
// about 102 of 255.
QColor withOpacity(const QColor &color, double opacity) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

MaterialTheme toMaterialTheme(const AppPalette &p) {
    const QColor black = QColor::fromRgba(0xFF000000);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    MaterialTheme t;
    t.dark = p.brightness() == Brightness::Dark;
    t.scaffoldBackground = p.bg;
    t.cardColor = p.card;
    t.primary = p.silver;
    t.secondary = p.silverDim;
    // Black in both brightnesses, unlike the other contrast colours, which swap below.
    t.onSecondary = black;
    t.error = p.danger;
    t.surface = p.surface;
    // Text on the primary, error and surface colours must contrast with them: black on light
    // accents in a dark theme, white on dark ones in a light theme, and the reverse for surfaces.
    if (t.dark) {
        t.onPrimary = black;
        t.onError = black;
        t.onSurface = white;
        t.schemeBackground = QColor::fromRgba(0xFF121212);
        t.onSchemeBackground = white;
    } else {
        t.onPrimary = white;
        t.onError = white;
        t.onSurface = black;
        t.schemeBackground = white;
        t.onSchemeBackground = black;
    }
    t.appBarBackground = p.surface;
    t.appBarForeground = p.silver;
    t.appBarElevation = 0;
    t.switchThumbOn = p.silver;
    t.switchThumbOff = p.silverDim;
    t.switchTrackOn = withOpacity(p.silverDim, 0.4);
    t.switchTrackOff = withOpacity(p.silverDim, 0.1);
    t.sliderTrackHeight = 3;
    t.sliderActiveTrack = p.silver;
    t.sliderInactiveTrack = withOpacity(p.silverDim, 0.2);
    t.sliderThumb = p.silver;
    t.sliderOverlay = withOpacity(p.silver, 0.1);
    return t;
}
