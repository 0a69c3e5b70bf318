/*
 * Builds and styles the contents of Qt Charts series and axes that the caller has already created.
 * Bars are rebuilt whole from value and colour lists, one set per bar and an optional track set
 * last; recolouring later relies on that order to match sets with colours. Lines and areas get
 * their points and fade separately. A value axis is first created with its fixed look and then
 * scaled as often as the data changes. Null or wrongly typed objects are skipped without effect.
 */
#include "ChartSeries.h"

#include <QLinearGradient>
#include <QPen>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

namespace {
void paint(QBarSet *set, const QColor &color) {
    set->setColor(color);
    set->setBorderColor(Qt::transparent);
    set->setPen(Qt::NoPen);
}
} // namespace

// With values 3 and 12 and a `trackTop` of 10, the sets are [3, 0], [0, 12] and the track [7, 0].
// Each set has a number for every place, so the places line up when the series stacks them.
void ChartSeries::fillBars(QAbstractBarSeries *series, const QVariantList &values, const QVariantList &colors,
                           double trackTop, const QColor &trackColor) {
    if (!series)
        return;
    // Clearing deletes the old sets as well, so no pointer to one may be kept across a refill.
    series->clear();
    const qsizetype count = values.size();
    QList<QBarSet *> sets;
    sets.reserve(count + 1);
    QList<qreal> track(count, 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        auto *set = new QBarSet(QString::number(i));
        QList<qreal> row(count, 0.0);
        row[i] = values.at(i).toDouble();
        // A value above `trackTop` gets a track of 0; a negative height would otherwise be stacked
        // on the bar.
        track[i] = qMax(0.0, trackTop - row[i]);
        set->append(row);
        // `value(i)` tolerates a colour list shorter than the values: the missing entries give an
        // invalid colour, not an out-of-range access.
        paint(set, colors.value(i).value<QColor>());
        sets << set;
    }
    if (trackTop > 0) {
        auto *set = new QBarSet(QStringLiteral("track"));
        set->append(track);
        paint(set, trackColor);
        sets << set;
    }
    // The series takes ownership of the sets here. The track goes in last, so set i is still the
    // bar of value i.
    series->append(sets);
}

void ChartSeries::recolorBars(QAbstractBarSeries *series, const QVariantList &colors) {
    if (!series)
        return;
    const QList<QBarSet *> sets = series->barSets();
    // Stops at the shorter list. With one colour per value the track set, which comes after the
    // bars, keeps its own colour.
    for (qsizetype i = 0; i < sets.size() && i < colors.size(); ++i) {
        const QColor color = colors.at(i).value<QColor>();
        if (sets.at(i)->color() != color)
            sets.at(i)->setColor(color);
    }
}

// Values 4 and 7 become (0, 4) and (1, 7). List entries that are not an XY series are passed over.
void ChartSeries::fillPoints(const QVariantList &series, const QVariantList &values) {
    QList<QPointF> points;
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        points << QPointF(double(i), values.at(i).toDouble());
    for (const QVariant &v : series)
        if (auto *s = qobject_cast<QXYSeries *>(v.value<QObject *>()))
            s->replace(points);
}

void ChartSeries::shadeArea(QAreaSeries *area, const QColor &top) {
    if (!area)
        return;
    // Relative to the area's own bounds, so the fade follows the line's highest point.
    QLinearGradient fade(0, 0, 0, 1);
    // Object bounding mode reads the gradient's 0 to 1 as fractions of the filled shape, not as
    // pixels.
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    // The lower stop keeps the same red, green and blue, so only the opacity changes on the way
    // down.
    QColor bottom = top;
    bottom.setAlpha(0);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    area->setBrush(QBrush(fade));
    area->setPen(Qt::NoPen);
}

QAbstractAxis *ChartSeries::valueAxis(QObject *owner) {
    auto *axis = new QValueAxis(owner);
    axis->setLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
    axis->setGridLineColor(QColor(0xFF2A2A2A));
    // Dynamic ticks are placed from the anchor in steps of the interval, which is what lets
    // `scaleAxis` set the spacing: a top of 20 and a step of 5 give lines at 0, 5, 10, 15 and 20.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // Qt Charts elides the labels of some axes to "…"; the chart draws its own.
    axis->setLabelsVisible(false);
    return axis;
}

void ChartSeries::scaleAxis(QObject *axis, double top, int step) {
    auto *values = qobject_cast<QValueAxis *>(axis);
    if (!values)
        return;
    values->setRange(0, top);
    values->setTickInterval(step);
}
