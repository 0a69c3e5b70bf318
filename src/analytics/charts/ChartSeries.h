#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QAreaSeries>
#include <QtQml/qqmlregistration.h>

/// @brief Fills the report's Qt Charts series from the report's rows. Qt Charts colours a bar set as
/// a whole, so a chart with a colour per bar gets one set per bar, holding its value at its own place
/// and nothing elsewhere.
///
/// A QML module of its own, Mendora.Analytics.Charts, built as a plugin the engine opens when the
/// Analytics screen first imports it: linked into the client, Qt Charts (with Qt OpenGL Widgets) was
/// loaded and bound before the first frame of every start, for a screen most starts never open.
class ChartSeries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// One bar per value, coloured by the colour at the same place. With a `trackTop` above 0, a
    /// track in `trackColor` fills each place from its bar's top up to `trackTop` (Qt Charts sets
    /// a second bar series beside the first, not behind it, so the track is stacked on the bar).
    Q_INVOKABLE void fillBars(QAbstractBarSeries *series, const QVariantList &values,
                              const QVariantList &colors, double trackTop = 0, const QColor &trackColor = {});
    /// The bars' colours again (the touched bar brighter), without rebuilding them.
    Q_INVOKABLE void recolorBars(QAbstractBarSeries *series, const QVariantList &colors);
    /// Every series gets the points (index, value).
    Q_INVOKABLE void fillPoints(const QVariantList &series, const QVariantList &values);
    /// The area under a line, from `top` at its highest to fully transparent at the axis.
    Q_INVOKABLE void shadeArea(QAreaSeries *area, const QColor &top);

    /// A value axis for a chart's counts, owned by `owner`: no line, thin 0xFF2A2A2A grid lines.
    Q_INVOKABLE QAbstractAxis *valueAxis(QObject *owner);
    /// The axis from 0 to `top`, with a grid line every `step` (ChartScale.tickStep).
    Q_INVOKABLE void scaleAxis(QObject *axis, double top, int step);
};
