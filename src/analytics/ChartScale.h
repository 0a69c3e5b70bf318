#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief A report chart's scale and places, for its QML: the ticks at the left and the place the
/// pointer is over (ChartSeries, in its own module, fills the Qt Charts series).
class ChartScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// The values of the ticks, from 0 up to `top`, for the labels at the left.
    Q_INVOKABLE QVariantList ticks(double top) const;
    Q_INVOKABLE int tickStep(double top) const;
    Q_INVOKABLE int slotAt(double x, double left, double width, int count) const;
};
