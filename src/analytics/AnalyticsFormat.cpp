/*
 * Holds the number and text rules of the analytics screen and reads the sections of the server's
 * JSON summary into typed rows. The small helpers look up one member and give nothing when it is
 * missing, null or of the wrong type; the section readers build on them and reject a whole section
 * when one entry cannot be used. An empty optional therefore means an unusable section, while an
 * empty list means the server sent no entries. Nothing here keeps state.
 */
#include "analytics/AnalyticsFormat.h"

#include <algorithm>
#include <cmath>

namespace AnalyticsFormat {

// Twelve-hour labels for hours 0 to 23: 0 is "12a", 9 is "9a", 12 is "12p" and 15 is "3p".
// Midnight and noon need cases of their own, since the plain arithmetic would give 0.
QString formatHour(int hour) {
    if (hour == 0)
        return QStringLiteral("12a");
    if (hour < 12)
        return QStringLiteral("%1a").arg(hour);
    if (hour == 12)
        return QStringLiteral("12p");
    return QStringLiteral("%1p").arg(hour - 12);
}

namespace {
QString minutes(double seconds) {
    return QString::number(seconds / 60.0, 'f', 1) + u'm';
}
} // namespace

// Differs from secondsRounding() only below a minute: 42.7 is "42s" here and "43s" there. From 60
// on both show minutes with one decimal, so 90 is "1.5m".
QString secondsTruncating(double seconds) {
    if (seconds >= 60)
        return minutes(seconds);
    return QStringLiteral("%1s").arg(qint64(std::trunc(seconds)));
}

QString secondsRounding(double seconds) {
    if (seconds >= 60)
        return minutes(seconds);
    return QStringLiteral("%1s").arg(qint64(std::llround(seconds)));
}

// The limits belong to the milder level: exactly 90 is still Success and exactly 180 still
// Warning. The higher limit has to be tested first.
ResponseLevel responseLevel(double seconds) {
    if (seconds > 180)
        return ResponseLevel::Danger;
    if (seconds > 90)
        return ResponseLevel::Warning;
    return ResponseLevel::Success;
}

// Names of up to five characters stay whole. A longer single word is cut to five, "Laboratory" to
// "Labor"; otherwise the first letter joins the second word, "Exam 12" to "E12", and further words
// are dropped.
QString shortenRoomName(const QString &name) {
    if (name.size() <= 5)
        return name;
    const QStringList parts = name.split(u' ');
    if (parts.size() == 1)
        return name.left(5);
    return parts.at(0).left(1) + parts.at(1);
}

// Leaves a quarter of headroom above the longest bar: 10 gives 12.5, rounded up to 13. The factor
// 1.25 is exact in binary, so no noise has to be removed as in hourScaleTop().
int roomScaleTop(int largest) {
    return int(std::ceil(1.25 * largest));
}

int hourScaleTop(int largest) {
    // 1.3 × 10 is 13.000000000000002 in binary: round away the noise before taking the ceiling.
    return int(std::ceil(std::round(1.3 * largest * 1e9) / 1e9));
}

// The floor of 5 keeps a quiet period from filling the chart: a largest value of 3 gives 5, and 10
// gives 13.
double trendScaleTop(int largest) {
    return std::max(5.0, 1.3 * largest);
}

// 40 per room with a minimum of 180, so four rooms still get 180 and five get 200.
int roomChartHeight(int rooms) {
    return std::max(180, 40 * rooms);
}

// Labels every third hour, 0, 3, 6 up to 21, and gives an empty text for the rest.
QString hourLabel(int hour) {
    return hour % 3 == 0 ? formatHour(hour) : QString();
}

// Turns "2025-03-04" into "03/04". Only the number of parts is checked, not that they are digits.
std::optional<QString> trendDayLabel(const QString &day) {
    const QStringList parts = day.split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    return parts.at(1) + u'/' + parts.at(2);
}

// The check avoids a division by zero. Each share is rounded by itself, so three equal types show
// 33 each and add up to 99.
int typePercent(qint64 count, qint64 sum) {
    if (sum < 1)
        return 0;
    return int(std::llround(double(count) / double(sum) * 100.0));
}

// The three texts go into one arg() call, which replaces all places at once; with chained calls a
// "%2" inside a name would be replaced as well. 150 seconds print as "2.5m".
QString bottleneckText(const QString &name, double seconds, const QString &total) {
    return QStringLiteral("%1: avg %2m response (%3 alerts)")
        .arg(name, QString::number(seconds / 60.0, 'f', 1), total);
}

// Aims at no more than about five steps: 13 / 5 is 2.6, so the step is 3. Subtracting 1e-9 keeps a
// top that is a hair above 10 at step 2, and the minimum of 1 keeps loops over ticks from standing
// still.
int tickStep(double top) {
    return std::max(1, int(std::ceil(top / 5.0 - 1e-9)));
}

// Finds the slot under x when width is split into count equal parts: left 10, width 100 and four
// slots put x = 60 in slot 2. The left edge belongs to the range and the right one does not;
// outside it the result is -1.
int slotAt(double x, double left, double width, int count) {
    if (count <= 0 || width <= 0 || x < left || x >= left + width)
        return -1;
    // The min() guards against a division that rounds up to count just inside the right edge.
    return std::min(count - 1, int((x - left) / (width / count)));
}

// Strings come out without JSON quotes, while any other value is printed as its JSON text.
QString printed(const Json &value) {
    if (value.is_string())
        return jsonText(value);
    return QString::fromStdString(value.dump());
}

namespace {
// Treats a null member like a missing one, so callers test just once. The pointer leads into the
// given JSON and is valid only as long as that lives unchanged.
const Json *member(const Json &map, const char *key) {
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

/// The entries of a required array when every one is an object; none otherwise.
std::optional<std::vector<const Json *>> entries(const Json &summary, const char *key) {
    const Json *array = member(summary, key);
    if (!array || !array->is_array())
        return std::nullopt;
    std::vector<const Json *> out;
    for (const Json &e : *array) {
        if (!e.is_object())
            return std::nullopt;
        out.push_back(&e);
    }
    return out;
}

std::optional<QString> text(const Json &map, const char *key) {
    const Json *v = member(map, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return jsonText(*v);
}

// Accepts only numbers stored as integers: 3 is read, 3.0 is not. number() takes both.
std::optional<qint64> integer(const Json &map, const char *key) {
    const Json *v = member(map, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return v->get<qint64>();
}

std::optional<double> number(const Json &map, const char *key) {
    const Json *v = member(map, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

// For values that are shown but not calculated with, so any type will do and a missing one prints
// as "null".
QString printedMember(const Json &map, const char *key) {
    const Json *v = member(map, key);
    return v ? printed(*v) : QStringLiteral("null");
}

std::optional<QColor> colour(const Json &map) {
    const auto hex = text(map, "color");
    return hex ? colorFromWire(*hex) : std::nullopt;
}
} // namespace

qint64 today(const Json &summary) {
    return integer(summary, "today").value_or(0);
}

qint64 thisWeek(const Json &summary) {
    return integer(summary, "this_week").value_or(0);
}

std::optional<PeakHour> peakHour(const Json &summary) {
    const Json *peak = member(summary, "peak_hour");
    if (!peak || !peak->is_object())
        return std::nullopt;
    // An hour outside 0 to 23 counts as no peak at all, which keeps the cast and formatHour() in
    // range.
    const auto hour = integer(*peak, "hour");
    if (!hour || *hour < 0 || *hour > 23)
        return std::nullopt;
    return PeakHour{int(*hour), printedMember(*peak, "count")};
}

namespace {
/// A section: every entry read by `read`, which gives none for an entry that cannot be drawn; the
/// whole section is none then, or when its array is missing.
template <typename Row, typename Read>
std::optional<QList<Row>> section(const Json &summary, const char *key, Read read) {
    const auto list = entries(summary, key);
    if (!list)
        return std::nullopt;
    QList<Row> out;
    for (const Json *e : *list) {
        std::optional<Row> row = read(*e);
        if (!row)
            return std::nullopt;
        out << std::move(*row);
    }
    return out;
}
} // namespace

// A missing or null average reads as 0, but one of another type rejects the section. onMyWay() is
// stricter and needs its median to be present.
std::optional<QList<ResponseRow>> responses(const Json &summary) {
    return section<ResponseRow>(
        summary, "avg_response_seconds", [](const Json &e) -> std::optional<ResponseRow> {
            const auto name = text(e, "name");
            const Json *avg = member(e, "avg_seconds");
            if (!name || (avg && !avg->is_number()))
                return std::nullopt;
            return ResponseRow{*name, avg ? avg->get<double>() : 0.0, printedMember(e, "total")};
        });
}

std::optional<QList<OnMyWayRow>> onMyWay(const Json &summary) {
    return section<OnMyWayRow>(summary, "median_on_my_way_seconds",
                               [](const Json &e) -> std::optional<OnMyWayRow> {
                                   const auto name = text(e, "name");
                                   const auto seconds = number(e, "median_seconds");
                                   if (!name || !seconds)
                                       return std::nullopt;
                                   return OnMyWayRow{*name, *seconds, printedMember(e, "answered")};
                               });
}

std::optional<QStringList> insights(const Json &summary) {
    // Read by hand, because entries() accepts only arrays of objects and these are plain strings.
    const Json *array = member(summary, "insights");
    if (!array || !array->is_array())
        return std::nullopt;
    QStringList out;
    for (const Json &e : *array) {
        if (!e.is_string())
            return std::nullopt;
        out << jsonText(e);
    }
    return out;
}

std::optional<QList<Bottleneck>> bottlenecks(const Json &summary) {
    return section<Bottleneck>(summary, "bottlenecks", [](const Json &e) -> std::optional<Bottleneck> {
        // Only the average is required here, as it is calculated with; name and total are printed
        // as they come.
        const auto seconds = number(e, "avg_seconds");
        if (!seconds)
            return std::nullopt;
        return Bottleneck{printedMember(e, "name"), *seconds, printedMember(e, "total")};
    });
}

std::optional<QList<RoomBar>> pagesPerRoom(const Json &summary) {
    return section<RoomBar>(summary, "pages_per_room", [](const Json &e) -> std::optional<RoomBar> {
        const auto name = text(e, "name");
        const auto count = integer(e, "count");
        if (!name || !count)
            return std::nullopt;
        // The colour is optional: without a readable one the bar is kept and its colour left
        // empty.
        return RoomBar{*name, *count, colour(e)};
    });
}

std::optional<QList<HourBar>> byHour(const Json &summary) {
    return section<HourBar>(summary, "by_hour", [](const Json &e) -> std::optional<HourBar> {
        const auto hour = integer(e, "hour");
        const auto count = integer(e, "count");
        // Rows stay in the server's order, and hours it leaves out are not filled in.
        if (!hour || *hour < 0 || *hour > 23 || !count)
            return std::nullopt;
        return HourBar{int(*hour), *count};
    });
}

std::optional<QList<TrendPoint>> dailyTrend(const Json &summary) {
    return section<TrendPoint>(summary, "daily_trend", [](const Json &e) -> std::optional<TrendPoint> {
        const auto day = text(e, "day");
        const auto count = integer(e, "count");
        // Days that trendDayLabel() cannot split are refused here, so calling it later on a stored
        // day gives a label.
        if (!day || !trendDayLabel(*day) || !count)
            return std::nullopt;
        return TrendPoint{*day, *count};
    });
}

std::optional<QList<TypeRow>> byType(const Json &summary) {
    return section<TypeRow>(summary, "by_type", [](const Json &e) -> std::optional<TypeRow> {
        const auto label = text(e, "label");
        const auto count = integer(e, "count");
        if (!label || !count)
            return std::nullopt;
        return TypeRow{*label, *count, colour(e)};
    });
}

// A plain mean over the rows, not weighted by their totals: 60 and 120 give 90 however many alerts
// stand behind each. With no rows there is no average, which also avoids dividing by zero.
std::optional<double> averageResponse(const QList<ResponseRow> &rows) {
    if (rows.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const ResponseRow &r : rows)
        sum += r.seconds;
    return sum / double(rows.size());
}

} // namespace AnalyticsFormat
