#include "ui/ThemeService.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"

#include <QVariantMap>

ThemeService &ThemeService::instance() {
    static ThemeService *service = new ThemeService; // lives until exit, QML holds it too
    return *service;
}

void ThemeService::load() {
    const QString stored =
        Preferences::instance().getString(PrefKeys::theme, AppPalette::defaultPalette().id);
    const AppPalette *palette = AppPalette::byId(stored);
    // An unknown stored id falls back without rewriting the setting; the user's next pick replaces it.
    m_current = palette ? palette : &AppPalette::defaultPalette();
    Q_EMIT paletteChanged();
}

void ThemeService::setTheme(const AppPalette &palette) {
    if (palette.id == m_current->id)
        return;
    const AppPalette *known = AppPalette::byId(palette.id);
    if (!known)
        return;
    // Points at the registered palette, not at the argument, which may be a temporary that dies
    // after the call.
    m_current = known;
    Q_EMIT paletteChanged();
    Preferences::instance().setString(PrefKeys::theme, known->id);
}

void ThemeService::setThemeById(const QString &id) {
    if (const AppPalette *palette = AppPalette::byId(id))
        setTheme(*palette);
}

void ThemeService::cycleTheme() {
    const QList<AppPalette> &list = AppPalette::all();
    // With three palettes, position 2 leads to (2 + 1) % 3 = 0; if the current id is not found, -1
    // leads to the first.
    qsizetype position = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == m_current->id)
            position = i;
    setTheme(list[(position + 1) % list.size()]);
}

QVariantList ThemeService::palettes() const {
    QVariantList out;
    for (const AppPalette &p : AppPalette::all()) {
        // These keys are what QML reads from each entry, so renaming one breaks its readers
        // without a compile error.
        out << QVariantMap{{QStringLiteral("id"), p.id},         {QStringLiteral("label"), p.label},
                           {QStringLiteral("icon"), p.icon},     {QStringLiteral("bg"), p.bg},
                           {QStringLiteral("silver"), p.silver}, {QStringLiteral("silverDim"), p.silverDim}};
    }
    return out;
}

bool ThemeService::signalsFailure(const QColor &tint) {
    const int hue = tint.hsvHue(); // -1 for greys
    const bool red = hue >= 0 && (hue <= 12 || hue >= 345);
    return red && tint.hsvSaturationF() >= 0.5 && tint.valueF() >= 0.4;
}
