/*
 * Defines the theme as a plain value that QML can read field by field. It is filled in one go from
 * a palette and then handed around by copy, so a palette change produces a whole new value instead
 * of altering an existing one.
 */
#pragma once

#include "ui/AppPalette.h"

#include <QColor>
#include <QObject>

/// @brief The application's visual theme derived from a palette: Material colour scheme,
/// title bars, switches and sliders. QML reads it as ThemeService.material.
struct MaterialTheme {
    // A gadget has no signals, so its properties are CONSTANT; bindings refresh because the
    // property that holds the whole value notifies.
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor background MEMBER scaffoldBackground CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor schemeBackground MEMBER schemeBackground CONSTANT)
    Q_PROPERTY(QColor onSchemeBackground MEMBER onSchemeBackground CONSTANT)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground CONSTANT)
    Q_PROPERTY(QColor switchThumbOn MEMBER switchThumbOn CONSTANT)
    Q_PROPERTY(QColor switchThumbOff MEMBER switchThumbOff CONSTANT)
    Q_PROPERTY(QColor switchTrackOn MEMBER switchTrackOn CONSTANT)
    Q_PROPERTY(QColor switchTrackOff MEMBER switchTrackOff CONSTANT)
    Q_PROPERTY(int sliderTrackHeight MEMBER sliderTrackHeight CONSTANT)
    Q_PROPERTY(QColor sliderActiveTrack MEMBER sliderActiveTrack CONSTANT)
    Q_PROPERTY(QColor sliderInactiveTrack MEMBER sliderInactiveTrack CONSTANT)
    Q_PROPERTY(QColor sliderThumb MEMBER sliderThumb CONSTANT)
    Q_PROPERTY(QColor sliderOverlay MEMBER sliderOverlay CONSTANT)
  public:
    // Follows the palette's brightness and decides which contrast colours are black and which
    // white.
    bool dark = true;
    // QML sees this one under another name, background.
    QColor scaffoldBackground;
    QColor cardColor;
    // In each such pair the second colour is for text and icons drawn on top of the first.
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    // Fixed by brightness alone and not taken from the palette, so it can differ from
    // scaffoldBackground.
    QColor schemeBackground, onSchemeBackground;
    QColor appBarBackground, appBarForeground;
    int appBarElevation = 0;
    // The thumbs are taken from the palette unchanged; the tracks are the dimmer silver at reduced
    // opacity, stronger when on.
    QColor switchThumbOn, switchThumbOff, switchTrackOn, switchTrackOff;
    int sliderTrackHeight = 3;
    // The overlay is the thumb's colour at low opacity.
    QColor sliderActiveTrack, sliderInactiveTrack, sliderThumb, sliderOverlay;
};

/// @brief Maps a palette onto the visual theme.
MaterialTheme toMaterialTheme(const AppPalette &palette);

/// A colour with its alpha replaced by opacity (0..1).
QColor withOpacity(const QColor &color, double opacity);
