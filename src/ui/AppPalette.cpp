/*
 * Holds the fixed colour palettes and decides whether each counts as dark or light from the
 * luminance of its background. The list is built once, and lookups hand out pointers and
 * references into it.
 */
#include "ui/AppPalette.h"

#include <cmath>

namespace {
// Undoes the sRGB gamma for a channel from 0 to 1: a straight line near black, a power curve
// above.
double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor argb(QRgb value) {
    // Unlike the QColor(QRgb) constructor, fromRgba() keeps the alpha byte.
    return QColor::fromRgba(value);
}
} // namespace

double relativeLuminance(const QColor &color) {
    // The weights add up to 1, so white gives 1.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

Brightness AppPalette::brightness() const {
    // A background of 0D0D0D has a luminance of about 0.004 and is Dark; F5F5F5 has about 0.91 and
    // is Light.
    return relativeLuminance(bg) < 0.5 ? Brightness::Dark : Brightness::Light;
}

const QList<AppPalette> &AppPalette::all() {
    // The order matters: defaultPalette() takes the first entry.
    static const QList<AppPalette> palettes{
        {QStringLiteral("dark_modern"), QStringLiteral("Dark Modern"), QStringLiteral("dark_mode"),
         argb(0xFF0D0D0D), argb(0xFF1A1A1A), argb(0xFF222222), argb(0xFFC0C0C0), argb(0xFF808080),
         argb(0xFFB0B8C1), argb(0xFF2E7D32), argb(0xFFC62828), argb(0xFFE65100), argb(0xFF1565C0)},
        {QStringLiteral("solarized_dark"), QStringLiteral("Solarized Dark"), QStringLiteral("wb_sunny"),
         argb(0xFF002B36), argb(0xFF073642), argb(0xFF0D3642), argb(0xFF839496), argb(0xFF586E75),
         argb(0xFF93A1A1), argb(0xFF859900), argb(0xFFDC322F), argb(0xFFCB4B16), argb(0xFF268BD2)},
        {QStringLiteral("light_modern"), QStringLiteral("Light Modern"), QStringLiteral("light_mode"),
         argb(0xFFF5F5F5), argb(0xFFFFFFFF), argb(0xFFEEEEEE), argb(0xFF1A1A1A), argb(0xFF555555),
         argb(0xFF444444), argb(0xFF2E7D32), argb(0xFFC62828), argb(0xFFE65100), argb(0xFF1565C0)},
        {QStringLiteral("solarized_light"), QStringLiteral("Solarized Light"),
         QStringLiteral("brightness_high"), argb(0xFFFDF6E3), argb(0xFFEEE8D5), argb(0xFFE8E1C9),
         argb(0xFF657B83), argb(0xFF93A1A1), argb(0xFF586E75), argb(0xFF859900), argb(0xFFDC322F),
         argb(0xFFCB4B16), argb(0xFF268BD2)},
    };
    return palettes;
}

// The match is case-sensitive; the pointer stays owned by the static list.
const AppPalette *AppPalette::byId(const QString &id) {
    for (const AppPalette &p : all())
        if (p.id == id)
            return &p;
    return nullptr;
}

const AppPalette &AppPalette::defaultPalette() {
    return all().front();
}
