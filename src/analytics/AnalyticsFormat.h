#pragma once

#include "net/WireReaders.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

/// @brief How the analytics report turns the server's figures into what it draws: hours, seconds,
/// response levels, short room names, chart scales and the summary's sections. The server decides
/// every figure; nothing here counts pages.
namespace AnalyticsFormat {

/// 0 → "12a", 1–11 → "{h}a", 12 → "12p", 13–23 → "{h-12}p".
QString formatHour(int hour);
/// 60 s or more: minutes with one decimal and "m" (90 → "1.5m"); below: whole seconds, cut ("59s").
QString secondsTruncating(double seconds);
/// The same, but below 60 s the seconds are rounded (59.6 → "60s").
QString secondsRounding(double seconds);

/// How a response time reads: above 180 s danger, above 90 s warning, else success.
enum class ResponseLevel { Success, Warning, Danger };
ResponseLevel responseLevel(double seconds);

/// Five characters or fewer unchanged; else one word → its first five characters, two or more
/// words (split at single spaces) → the first word's first character and the whole second word.
QString shortenRoomName(const QString &name);

/// The pages-per-room chart's scale: the smallest whole number not below 1.25 × the largest count.
int roomScaleTop(int largest);
/// The hour chart's scale: the smallest whole number not below 1.3 × the largest count.
int hourScaleTop(int largest);
/// The trend chart's scale: 1.3 × the largest count, at least 5.
double trendScaleTop(int largest);
/// The pages-per-room chart's box: 180 high, or 40 per room when that is more.
int roomChartHeight(int rooms);
/// The label under an hour's bar: its hour on every third hour, else nothing.
QString hourLabel(int hour);
/// "2025-03-07" → "03/07"; none when the day does not have three parts.
std::optional<QString> trendDayLabel(const QString &day);
/// count / sum × 100, rounded; 0 when the sum is below 1.
int typePercent(qint64 count, qint64 sum);
/// "{name}: avg {minutes}m response ({total} alerts)", minutes with one decimal.
QString bottleneckText(const QString &name, double seconds, const QString &total);

/// A whole-number step for a value axis from 0 to `top`: at most five steps, at least 1.
int tickStep(double top);
/// The bar whose slot (an equal share of the plot's width) holds `x`, or -1 outside the plot.
int slotAt(double x, double left, double width, int count);

/// A member printed unchanged: a text as it is, a number as JSON writes it.
QString printed(const Json &value);

// The summary's sections. Each is read on its own: a section the server left out or sent in a shape
// that cannot be drawn is none, and only that section says it is not available.
struct RoomBar {
    QString name;
    qint64 count = 0;
    std::optional<QColor> color; // none: the palette's info
};
struct HourBar {
    int hour = 0;
    qint64 count = 0;
};
struct TrendPoint {
    QString day;
    qint64 count = 0;
};
struct TypeRow {
    QString label;
    qint64 count = 0;
    std::optional<QColor> color; // none: silver
};
struct ResponseRow {
    QString name;
    double seconds = 0; // null counts as 0
    QString total;
};
/// A room's median time from a page to its first "On my way", over the pages someone answered.
struct OnMyWayRow {
    QString name;
    double seconds = 0;
    QString answered;
};
struct Bottleneck {
    QString name;
    double seconds = 0;
    QString total;
};
struct PeakHour {
    int hour = 0;
    QString count;
};

qint64 today(const Json &summary);    ///< "today", 0 when absent, null or not an integer
qint64 thisWeek(const Json &summary); ///< "this_week", likewise
std::optional<PeakHour> peakHour(const Json &summary);
std::optional<QList<ResponseRow>> responses(const Json &summary);
/// "median_on_my_way_seconds"; none from a server that does not send it, or sends it unreadable.
std::optional<QList<OnMyWayRow>> onMyWay(const Json &summary);
std::optional<QStringList> insights(const Json &summary);
std::optional<QList<Bottleneck>> bottlenecks(const Json &summary);
std::optional<QList<RoomBar>> pagesPerRoom(const Json &summary);
std::optional<QList<HourBar>> byHour(const Json &summary);
std::optional<QList<TrendPoint>> dailyTrend(const Json &summary);
std::optional<QList<TypeRow>> byType(const Json &summary);
/// The plain mean of every room's average (null as 0), not weighted; none when there are none.
std::optional<double> averageResponse(const QList<ResponseRow> &rows);

} // namespace AnalyticsFormat
