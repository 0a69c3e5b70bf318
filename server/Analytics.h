#pragma once
// The analytics report, computed from stored pages. All calendar figures are in the server's local
// time. The rules for bottlenecks and insight sentences are documented in server/README.md.

#include "Json.h"
#include "Store.h"

namespace mendora::server {

struct AnalyticsRules {
    int windowDays = 30;               // pages per room, by hour, by type, response times, peak hour
    int trendDays = 14;                // the daily trend, today included
    int bottleneckMinAcked = 3;        // a room needs this many acknowledged pages to be judged
    double bottleneckAvgSeconds = 180; // and an average response above this to be a bottleneck
    qint64 waitingTooLongSeconds = 600;
};

/// @brief First instant counted by the summary (local midnight windowDays-1 days before `now`).
[[nodiscard]] qint64 analyticsWindowStart(qint64 now, const AnalyticsRules &rules = {});

/// @brief The summary object: today, this_week, peak_hour, avg_response_seconds, insights,
/// bottlenecks, pages_per_room, by_hour, daily_trend, by_type. `pages` must hold every page raised
/// since analyticsWindowStart(now).
[[nodiscard]] Json analyticsSummary(const QList<Page> &pages, const QList<Room> &rooms,
                                    const QList<AlertType> &types, qint64 now,
                                    const AnalyticsRules &rules = {});

} // namespace mendora::server
