/*
 * Offers the number rules of AnalyticsFormat to QML and builds the list of tick values from them.
 */
#include "analytics/ChartScale.h"

#include "analytics/AnalyticsFormat.h"

QVariantList ChartScale::ticks(double top) const {
    QVariantList out;
    const int step = AnalyticsFormat::tickStep(top);
    // The small allowance keeps the last tick when rounding leaves top just under a whole number;
    // a step of at least 1 ends the loop.
    for (int v = 0; v <= top + 1e-9; v += step)
        out << v;
    return out;
}

int ChartScale::tickStep(double top) const {
    return AnalyticsFormat::tickStep(top);
}

int ChartScale::slotAt(double x, double left, double width, int count) const {
    return AnalyticsFormat::slotAt(x, left, width, count);
}
