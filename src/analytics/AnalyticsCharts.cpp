/*
 * Fills and styles Qt Charts objects that the caller passes in, and does the scale arithmetic for
 * them through AnalyticsFormat. Bars are built as one set per value so that each can have its own
 * colour, and recolorBars() depends on the order in which fillBars() adds those sets. An axis
 * comes from valueAxis() without a range and gets one from scaleAxis().
 */
#include "analytics/AnalyticsCharts.h"

#include "analytics/AnalyticsFormat.h"

#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <QLinearGradient>
#include <QPen>

namespace {
void paint(QBarSet *set, const QColor &color) {
    set->setColor(color);
    set->setBorderColor(Qt::transparent);
    set->setPen(Qt::NoPen);
}
} // namespace

// Each set holds a row of zeros with its one value on the diagonal. Values 3 and 5 with trackTop 7
// give sets {3, 0} and {0, 5} and a track of {4, 2}, so each stacked column adds up to 7. A
// trackTop of 0 or less adds no track.
void AnalyticsCharts::fillBars(QAbstractBarSeries *series, const QVariantList &values, const QVariantList &colors,
                               double trackTop, const QColor &trackColor) {
    if (!series)
        return;
    // Also deletes the old sets, so no pointer to them may be kept across a call.
    series->clear();
    const qsizetype count = values.size();
    QList<QBarSet *> sets;
    sets.reserve(count + 1);
    QList<qreal> track(count, 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        auto *set = new QBarSet(QString::number(i));
        QList<qreal> row(count, 0.0);
        row[i] = values.at(i).toDouble();
        // A value above trackTop gets a track of 0, not a negative one.
        track[i] = qMax(0.0, trackTop - row[i]);
        set->append(row);
        // value(i) gives an empty QVariant past the end, so a colour list shorter than the values
        // is not overrun.
        paint(set, colors.value(i).value<QColor>());
        sets << set;
    }
    if (trackTop > 0) {
        auto *set = new QBarSet(QStringLiteral("track"));
        set->append(track);
        paint(set, trackColor);
        sets << set;
    }
    // The series takes ownership of the sets here.
    series->append(sets);
}

// Changes colours in place and leaves the values alone. The track is the last set, so a list with
// one colour per value does not reach it.
void AnalyticsCharts::recolorBars(QAbstractBarSeries *series, const QVariantList &colors) {
    if (!series)
        return;
    const QList<QBarSet *> sets = series->barSets();
    for (qsizetype i = 0; i < sets.size() && i < colors.size(); ++i) {
        const QColor color = colors.at(i).value<QColor>();
        if (sets.at(i)->color() != color)
            sets.at(i)->setColor(color);
    }
}

// Puts the same points into every series of the list, with the index as x: values 4 and 7 become
// (0, 4) and (1, 7). Entries that are not an XY series are skipped.
void AnalyticsCharts::fillPoints(const QVariantList &series, const QVariantList &values) {
    QList<QPointF> points;
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        points << QPointF(double(i), values.at(i).toDouble());
    for (const QVariant &v : series)
        if (auto *s = qobject_cast<QXYSeries *>(v.value<QObject *>()))
            s->replace(points);
}

void AnalyticsCharts::shadeArea(QAreaSeries *area, const QColor &top) {
    if (!area)
        return;
    // Relative to the area's own bounds, so the fade follows the line's highest point.
    QLinearGradient fade(0, 0, 0, 1);
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor bottom = top;
    bottom.setAlpha(0);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    area->setBrush(QBrush(fade));
    area->setPen(Qt::NoPen);
}

QAbstractAxis *AnalyticsCharts::valueAxis(QObject *owner) {
    auto *axis = new QValueAxis(owner);
    axis->setLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
    axis->setGridLineColor(QColor(0xFF2A2A2A));
    // Dynamic ticks follow the anchor and the interval; without this type the interval set in
    // scaleAxis() would have no effect.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // Qt Charts elides the labels of some axes to "…"; the chart draws its own.
    axis->setLabelsVisible(false);
    return axis;
}

void AnalyticsCharts::scaleAxis(QObject *axis, double top) {
    auto *values = qobject_cast<QValueAxis *>(axis);
    if (!values)
        return;
    values->setRange(0, top);
    values->setTickInterval(AnalyticsFormat::tickStep(top));
}

// A top of 13 has step 3 and gives 0, 3, 6, 9, 12. The loop ends because tickStep() is at least 1,
// and the small tolerance keeps a last tick that rounding put just above top.
QVariantList AnalyticsCharts::ticks(double top) const {
    QVariantList out;
    const int step = AnalyticsFormat::tickStep(top);
    for (int v = 0; v <= top + 1e-9; v += step)
        out << v;
    return out;
}

int AnalyticsCharts::tickStep(double top) const {
    return AnalyticsFormat::tickStep(top);
}

int AnalyticsCharts::slotAt(double x, double left, double width, int count) const {
    return AnalyticsFormat::slotAt(x, left, width, count);
}
