#pragma once

#include "ui/AppPalette.h"
#include "ui/MaterialTheme.h"

#include <QColor>
#include <QObject>
#include <QVariantList>

/// @brief Holds the current palette, notifies on every change and keeps md_theme in step.
/// One instance per process; QML reaches it as the ThemeService singleton.
class ThemeService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeId READ themeId NOTIFY paletteChanged)
    Q_PROPERTY(QString label READ label NOTIFY paletteChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY paletteChanged)
    Q_PROPERTY(QColor bg READ bg NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor card READ card NOTIFY paletteChanged)
    Q_PROPERTY(QColor silver READ silver NOTIFY paletteChanged)
    Q_PROPERTY(QColor silverDim READ silverDim NOTIFY paletteChanged)
    Q_PROPERTY(QColor success READ success NOTIFY paletteChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QColor info READ info NOTIFY paletteChanged)
    Q_PROPERTY(MaterialTheme material READ material NOTIFY paletteChanged)
    Q_PROPERTY(QVariantList palettes READ palettes CONSTANT)

  public:
    static ThemeService &instance();

    [[nodiscard]] const AppPalette &current() const { return *m_current; }

    /// Reads md_theme; an absent or unknown value gives the default palette. Always notifies.
    void load();
    /// Makes the palette current and stores its id; nothing at all when it is already current.
    void setTheme(const AppPalette &palette);
    Q_INVOKABLE void setThemeById(const QString &id);
    /// Moves to the next palette in list order, wrapping round.
    Q_INVOKABLE void cycleTheme();

    [[nodiscard]] QString themeId() const { return m_current->id; }
    [[nodiscard]] QString label() const { return m_current->label; }
    [[nodiscard]] QString icon() const { return m_current->icon; }
    [[nodiscard]] QColor bg() const { return m_current->bg; }
    [[nodiscard]] QColor surface() const { return m_current->surface; }
    [[nodiscard]] QColor card() const { return m_current->card; }
    [[nodiscard]] QColor silver() const { return m_current->silver; }
    [[nodiscard]] QColor silverDim() const { return m_current->silverDim; }
    [[nodiscard]] QColor success() const { return m_current->success; }
    [[nodiscard]] QColor danger() const { return m_current->danger; }
    [[nodiscard]] QColor warning() const { return m_current->warning; }
    [[nodiscard]] QColor info() const { return m_current->info; }
    [[nodiscard]] MaterialTheme material() const { return toMaterialTheme(*m_current); }
    /// A notice drawn in this tint reports a failure: every failure is told in red (the palettes'
    /// danger, the error reds), so a screen reader announces it at once rather than politely.
    Q_INVOKABLE static bool signalsFailure(const QColor &tint);
    /// Every palette with the colours its picker tile previews.
    [[nodiscard]] QVariantList palettes() const;

  Q_SIGNALS:
    void paletteChanged();

  private:
    ThemeService() = default;
    const AppPalette *m_current = &AppPalette::defaultPalette();
};

/// @brief The current palette's colours for C++ code (QML reads AppTheme, ui/AppThemeObject.h).
namespace AppTheme {
inline const AppPalette &current() {
    return ThemeService::instance().current();
}
inline QColor bg() {
    return current().bg;
}
inline QColor surface() {
    return current().surface;
}
inline QColor card() {
    return current().card;
}
inline QColor silver() {
    return current().silver;
}
inline QColor silverDim() {
    return current().silverDim;
}
inline QColor success() {
    return current().success;
}
inline QColor danger() {
    return current().danger;
}
inline QColor warning() {
    return current().warning;
}
inline QColor info() {
    return current().info;
}
inline MaterialTheme toMaterialTheme() {
    return ::toMaterialTheme(current());
}
} // namespace AppTheme
