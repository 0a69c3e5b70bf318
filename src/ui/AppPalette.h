#pragma once

#include <QColor>
#include <QList>
#include <QString>

enum class Brightness { Dark, Light };

/// @brief One of the four fixed colour palettes.
struct AppPalette {
    QString id;
    QString label;
    QString icon; // Material icon name
    QColor bg;
    QColor surface;
    QColor card;
    QColor silver;
    QColor silverDim;
    QColor silverAlt;
    QColor success;
    QColor danger;
    QColor warning;
    QColor info;

    /// Dark when the WCAG relative luminance of bg is below 0.5.
    [[nodiscard]] Brightness brightness() const;

    /// The four palettes in cycling and picker order.
    static const QList<AppPalette> &all();
    /// The palette with this id, or nullptr.
    static const AppPalette *byId(const QString &id);
    static const AppPalette &defaultPalette();
};

/// WCAG 2 relative luminance of an sRGB colour: 0 for black, 1 for white.
double relativeLuminance(const QColor &color);
