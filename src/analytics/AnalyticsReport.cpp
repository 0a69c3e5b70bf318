/*
 * Turns one JSON summary into a nested map of texts, counts, fractions and chart scales. build()
 * has AnalyticsFormat read each section on its own: a section that reads as none leaves its keys
 * out, while a list that reads as empty still gets them. The small helpers above build() shape
 * what the sections have in common, such as tooltips, optional colours and the largest count.
 * Nothing is kept between calls or handed from one section to the next, so each can be changed
 * alone.
 */
#include "analytics/AnalyticsReport.h"

#include "analytics/AnalyticsFormat.h"

#include <QColor>

#include <algorithm>

using namespace AnalyticsFormat;

namespace AnalyticsReport {

QString levelRole(double seconds) {
    // There is no default case, so a compiler that checks enum switches can point here when a
    // level is added. Success leaves the switch and reaches the return below it.
    switch (responseLevel(seconds)) {
        case ResponseLevel::Danger:
            return QStringLiteral("danger");
        case ResponseLevel::Warning:
            return QStringLiteral("warning");
        case ResponseLevel::Success:
            break;
    }
    return QStringLiteral("success");
}

namespace {
// The accent is a palette role such as "info", not a colour, so a card follows the theme.
QVariantMap card(const QString &label, const QString &icon, const QString &value, const QString &sub,
                 const QString &accent) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("value"), value},
            {QStringLiteral("sub"), sub},
            {QStringLiteral("accent"), accent}};
}

// The list holds three or four cards: the first three are always there, and the busiest hour is
// added only when it can be read.
QVariantList cards(const Json &summary) {
    QVariantList out;
    out << card(QStringLiteral("Today"), QStringLiteral("campaign"), QString::number(today(summary)),
                QStringLiteral("pages sent"), QStringLiteral("silver"));
    out << card(QStringLiteral("This Week"), QStringLiteral("calendar_today"),
                QString::number(thisWeek(summary)), QStringLiteral("pages sent"), QStringLiteral("info"));
    const auto rows = responses(summary);
    // Two cases end as none here: the section could not be read, or it holds no rows to average.
    // Both give the card with the dash.
    const auto average = rows ? averageResponse(*rows) : std::nullopt;
    // The card rounds where the rows per room cut: by the two formatters' rules, 59.6 seconds is
    // "60s" here and "59s" there. The accent comes from the unrounded average.
    if (average)
        out << card(QStringLiteral("Avg Response"), QStringLiteral("timer"), secondsRounding(*average),
                    QStringLiteral("per alert"), levelRole(*average));
    else
        out << card(QStringLiteral("Avg Response"), QStringLiteral("timer"), QStringLiteral("—"),
                    QStringLiteral("no ack data"), QStringLiteral("silverDim"));
    if (const auto peak = peakHour(summary))
        out << card(QStringLiteral("Busiest Hour"), QStringLiteral("bolt"), formatHour(peak->hour),
                    QStringLiteral("%1 hist. pages").arg(peak->count), QStringLiteral("warning"));
    return out;
}

template <typename Row>
qint64 largest(const QList<Row> &rows) {
    // Starting at 0 gives an empty list a top of 0 and keeps negative counts from pulling a scale
    // below it.
    qint64 top = 0;
    for (const Row &r : rows)
        top = std::max(top, r.count);
    return top;
}

// A missing "color" key is itself the message that the screen must choose its fallback, so no
// empty value is put in its place.
void putColour(QVariantMap &row, const std::optional<QColor> &colour) {
    if (colour)
        row.insert(QStringLiteral("color"), *colour);
}

// Two lines for a tooltip: "2p" and 7 give "2p" above "7 pages".
QString pages(const QString &head, qint64 count) {
    return QStringLiteral("%1\n%2 pages").arg(head).arg(count);
}
} // namespace

QVariantMap build(const Json &summary) {
    QVariantMap report;
    report.insert(QStringLiteral("cards"), cards(summary));
    if (const auto texts = insights(summary))
        report.insert(QStringLiteral("insights"), *texts);
    if (const auto rows = bottlenecks(summary)) {
        QStringList texts;
        for (const Bottleneck &b : *rows)
            texts << bottleneckText(b.name, b.seconds, b.total);
        report.insert(QStringLiteral("bottlenecks"), texts);
    }
    if (const auto rows = pagesPerRoom(summary)) {
        QVariantList list;
        for (const RoomBar &r : *rows) {
            QVariantMap row{{QStringLiteral("name"), r.name},
                            {QStringLiteral("label"), shortenRoomName(r.name)},
                            {QStringLiteral("count"), r.count},
                            {QStringLiteral("tooltip"), pages(r.name, r.count)}};
            putColour(row, r.color);
            list << row;
        }
        report.insert(QStringLiteral("rooms"), list);
        // With a largest count of 8 the scale ends at 10 (1.25 × 8). Three rooms keep the minimum
        // height of 180, while six need 240.
        report.insert(QStringLiteral("roomScaleTop"), roomScaleTop(int(largest(*rows))));
        report.insert(QStringLiteral("roomChartHeight"), roomChartHeight(int(rows->size())));
    }
    if (const auto rows = byHour(summary)) {
        // The largest count serves twice: it sets the scale, and it is the divisor for each bar's
        // heat. With a top of 20, a count of 5 has heat 0.25. When all counts are 0 the heat is 0,
        // which avoids dividing by zero.
        const qint64 top = largest(*rows);
        QVariantList list;
        for (const HourBar &h : *rows)
            list << QVariantMap{{QStringLiteral("count"), h.count},
                                {QStringLiteral("label"), hourLabel(h.hour)},
                                {QStringLiteral("heat"), top > 0 ? double(h.count) / double(top) : 0.0},
                                {QStringLiteral("tooltip"), pages(formatHour(h.hour), h.count)}};
        report.insert(QStringLiteral("hours"), list);
        report.insert(QStringLiteral("hourScaleTop"), hourScaleTop(int(top)));
    }
    if (const auto rows = dailyTrend(summary)) {
        QVariantList list;
        // Labels go by position here, not by date: rows 0, 3, 6 and so on get one. A day that
        // cannot be shortened gets an empty label, and its tooltip still shows the day as it was
        // sent.
        for (qsizetype i = 0; i < rows->size(); ++i) {
            const TrendPoint &p = rows->at(i);
            list << QVariantMap{
                {QStringLiteral("count"), p.count},
                {QStringLiteral("label"), i % 3 == 0 ? trendDayLabel(p.day).value_or(QString()) : QString()},
                {QStringLiteral("tooltip"), pages(p.day, p.count)}};
        }
        report.insert(QStringLiteral("trend"), list);
        report.insert(QStringLiteral("trendScaleTop"), trendScaleTop(int(largest(*rows))));
    }
    if (const auto rows = byType(summary)) {
        // The sum must be complete before the first row is built, since each row's share is taken
        // from it.
        qint64 sum = 0;
        for (const TypeRow &t : *rows)
            sum += t.count;
        QVariantList list;
        for (const TypeRow &t : *rows) {
            const int percent = typePercent(t.count, sum);
            // A count of 12 in a sum of 30 reads "12  (40%)" with fraction 0.4. The clamp matters
            // when a count is negative: 5 and -1 sum to 4, and 5 / 4 would draw a bar past its
            // end.
            QVariantMap row{{QStringLiteral("label"), t.label},
                            {QStringLiteral("detail"), QStringLiteral("%1  (%2%)").arg(t.count).arg(percent)},
                            {QStringLiteral("fraction"),
                             sum >= 1 ? std::clamp(double(t.count) / double(sum), 0.0, 1.0) : 0.0}};
            putColour(row, t.color);
            list << row;
        }
        report.insert(QStringLiteral("types"), list);
    }
    // A room's time per row, coloured by how long it is, with what it counted.
    const auto timeRow = [](const QString &name, double seconds, const QString &counted) {
        // Both lists use the key "acked" for their count text, also where it says "answered", so
        // the rows have one shape.
        return QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("time"), secondsTruncating(seconds)},
                           {QStringLiteral("acked"), counted},
                           {QStringLiteral("level"), levelRole(seconds)}};
    };
    if (const auto rows = responses(summary)) {
        QVariantList list;
        for (const ResponseRow &r : *rows)
            list << timeRow(r.name, r.seconds, QStringLiteral("(%1 acked)").arg(r.total));
        report.insert(QStringLiteral("responses"), list);
    }
    if (const auto rows = onMyWay(summary)) {
        QVariantList list;
        for (const OnMyWayRow &r : *rows)
            list << timeRow(r.name, r.seconds, QStringLiteral("(%1 answered)").arg(r.answered));
        report.insert(QStringLiteral("onMyWay"), list);
    }
    return report;
}

} // namespace AnalyticsReport
