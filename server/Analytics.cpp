#include "Analytics.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace mendora::server {

namespace {

// Local midnight, or the first moment that exists on a day whose clocks skip midnight.
qint64 startOfDay(const QDate &d) {
    return d.startOfDay().toMSecsSinceEpoch();
}

QDate localDate(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// Rounds to the nearest whole number, with halves going up: 1 of 8 is 12.5 and gives 13. A whole
// of zero gives 0 instead of a division by zero.
int percent(qint64 part, qint64 whole) {
    return whole > 0 ? int(std::lround(100.0 * part / whole)) : 0;
}

// A remainder of 0 is written as 12, so 0 gives 12 AM, 12 gives 12 PM and 13 gives 1 PM.
QString hourText(int h) {
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1 %2").arg(h12).arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// 45.4 gives "45 s" and 90 gives "1.5 min".
QString durationText(double seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(qRound(seconds));
    return QStringLiteral("%1 min").arg(seconds / 60.0, 0, 'f', 1);
}

QString plural(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Running totals for one room. responseSum covers acknowledged pages alone, so it is divided by
// acked and not by count. order is the place on the board, or 1000000 for a room that is no longer
// there.
struct RoomStats {
    QString name;
    QString color;
    qint64 count = 0;
    qint64 acked = 0;
    double responseSum = 0;
    int order = 0;
    std::vector<double> onMyWay = {}; // seconds from the page to its first "On my way"
};

} // namespace

// Today is one of the days, hence the minus one: 30 days ending on 30 June start on 1 June.
// Stepping back by dates keeps the start at local midnight across a clock change, which
// subtracting hours would not.
qint64 analyticsWindowStart(qint64 now, const AnalyticsRules &rules) {
    return startOfDay(localDate(now).addDays(-(rules.windowDays - 1)));
}

Json analyticsSummary(const QList<Page> &pages, const QList<Room> &rooms, const QList<AlertType> &types,
                      qint64 now, const AnalyticsRules &rules) {
    const QDate today = localDate(now);
    const qint64 todayStart = startOfDay(today);
    const qint64 weekStart = startOfDay(today.addDays(1 - today.dayOfWeek())); // Monday
    const qint64 windowStart = analyticsWindowStart(now, rules);
    const QDate trendFirst = today.addDays(-(rules.trendDays - 1));

    qint64 todayCount = 0, weekCount = 0, windowCount = 0, windowAcked = 0, windowReplaced = 0,
           waitingLong = 0;
    std::array<qint64, 24> byHour{};
    QHash<QDate, qint64> byDay;

    // Rooms and types on the board come first, in board order, even without pages; pages of rooms
    // or types removed since keep their stored name and colour.
    std::map<qint64, RoomStats> roomStats;
    int order = 0;
    for (const Room &r : rooms)
        roomStats[r.id] = RoomStats{r.name, r.color, 0, 0, 0, order++};
    struct TypeStats {
        QString label;
        QString color;
        qint64 count = 0;
        int order = 0;
    };
    std::map<qint64, TypeStats> typeStats;
    order = 0;
    for (const AlertType &t : types)
        typeStats[t.id] = TypeStats{t.label, t.color, 0, order++};

    for (const Page &p : pages) {
        if (p.createdAt < windowStart || p.createdAt > now)
            continue;
        ++windowCount;
        if (p.createdAt >= todayStart)
            ++todayCount;
        if (p.createdAt >= weekStart)
            ++weekCount;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(p.createdAt);
        ++byHour[at.time().hour()];
        ++byDay[at.date()];

        auto rit = roomStats.find(p.roomId);
        if (rit == roomStats.end())
            rit = roomStats.emplace(p.roomId, RoomStats{p.roomName, p.roomColor, 0, 0, 0, 1000000}).first;
        RoomStats &rs = rit->second;
        ++rs.count;
        // A replaced page was raised (it counts above) but waits for nothing: the room was paged
        // again, and the newer page's "On my way" and clear are the ones that count.
        if (p.replacedAt) {
            ++windowReplaced;
        } else {
            if (p.firstResponseAt)
                rs.onMyWay.push_back(std::max<qint64>(0, *p.firstResponseAt - p.createdAt) / 1000.0);
            if (p.acknowledgedAt) {
                ++windowAcked;
                ++rs.acked;
                rs.responseSum += std::max<qint64>(0, *p.acknowledgedAt - p.createdAt) / 1000.0;
            } else if (now - p.createdAt > rules.waitingTooLongSeconds * 1000) {
                ++waitingLong;
            }
        }

        auto tit = typeStats.find(p.buttonTypeId);
        if (tit == typeStats.end())
            tit = typeStats.emplace(p.buttonTypeId, TypeStats{p.label, p.color, 0, 1000000}).first;
        ++tit->second.count;
    }

    std::vector<const RoomStats *> roomOrder;
    for (const auto &[id, rs] : roomStats)
        if (rs.order < 1000000 || rs.count > 0)
            roomOrder.push_back(&rs);
    std::stable_sort(roomOrder.begin(), roomOrder.end(), [](const RoomStats *a, const RoomStats *b) {
        if (a->order != b->order)
            return a->order < b->order;
        return a->name < b->name;
    });

    Json summary = Json::object();
    summary["today"] = todayCount;
    summary["this_week"] = weekCount;

    int peak = -1;
    for (int h = 0; h < 24; ++h)
        if (byHour[h] > 0 && (peak < 0 || byHour[h] > byHour[peak]))
            peak = h;
    if (peak >= 0)
        summary["peak_hour"] = Json{{"hour", peak}, {"count", byHour[peak]}};
    else
        summary["peak_hour"] = nullptr;

    Json avg = Json::array();
    Json bottlenecks = Json::array();
    std::vector<std::pair<double, const RoomStats *>> judged; // rooms with enough acknowledged pages
    for (const RoomStats *rs : roomOrder) {
        if (rs->acked == 0)
            continue;
        const double mean = rs->responseSum / double(rs->acked);
        avg.push_back(Json{{"name", str(rs->name)}, {"avg_seconds", round1(mean)}, {"total", rs->acked}});
        if (rs->acked >= rules.bottleneckMinAcked)
            judged.emplace_back(mean, rs);
    }
    std::vector<std::pair<double, const RoomStats *>> slow;
    for (const auto &j : judged)
        if (j.first > rules.bottleneckAvgSeconds)
            slow.push_back(j);
    std::stable_sort(slow.begin(), slow.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (const auto &[mean, rs] : slow)
        bottlenecks.push_back(
            Json{{"name", str(rs->name)}, {"avg_seconds", round1(mean)}, {"total", rs->acked}});
    summary["avg_response_seconds"] = avg;

    // Insight sentences, each from one rule, in a fixed order.
    Json insights = Json::array();
    if (windowCount == 0) {
        insights.push_back(
            str(QStringLiteral("No pages in the last %1 days yet — insights appear once rooms start paging.")
                    .arg(rules.windowDays)));
    } else {
        insights.push_back(
            str(QStringLiteral("Busiest hour is %1–%2: %3 of %4 pages in the last %5 days (%6%).")
                    .arg(hourText(peak), hourText((peak + 1) % 24))
                    .arg(byHour[peak])
                    .arg(windowCount)
                    .arg(rules.windowDays)
                    .arg(percent(byHour[peak], windowCount))));
        const RoomStats *top = nullptr;
        for (const RoomStats *rs : roomOrder)
            if (rs->count > 0 && (!top || rs->count > top->count))
                top = rs;
        if (top)
            insights.push_back(
                str(QStringLiteral("%1 pages the most: %2 in the last %3 days (%4% of all pages).")
                        .arg(top->name)
                        .arg(top->count)
                        .arg(rules.windowDays)
                        .arg(percent(top->count, windowCount))));
        const TypeStats *topType = nullptr;
        for (const auto &[id, ts] : typeStats)
            if (ts.count > 0 && (!topType || ts.count > topType->count ||
                                 (ts.count == topType->count && ts.order < topType->order)))
                topType = &ts;
        if (topType)
            insights.push_back(str(QStringLiteral("\"%1\" is the most common alert: %2 (%3%).")
                                       .arg(topType->label)
                                       .arg(plural(topType->count, "page", "pages"))
                                       .arg(percent(topType->count, windowCount))));
        if (judged.size() >= 2) {
            auto [fast, slowest] = std::minmax_element(judged.begin(), judged.end(),
                                                       [](auto &a, auto &b) { return a.first < b.first; });
            insights.push_back(str(QStringLiteral("Fastest response: %1 (avg %2). Slowest: %3 (avg %4).")
                                       .arg(fast->second->name, durationText(fast->first),
                                            slowest->second->name, durationText(slowest->first))));
        } else if (judged.size() == 1) {
            insights.push_back(
                str(QStringLiteral("Average response in %1: %2.")
                        .arg(judged.front().second->name, durationText(judged.front().first))));
        }
        qint64 previous = 0;
        for (int d = 1; d < rules.trendDays; ++d)
            previous += byDay.value(today.addDays(-d));
        const double usual = double(previous) / double(rules.trendDays - 1);
        if (usual > 0 && todayCount >= 3 && todayCount >= 1.5 * usual)
            insights.push_back(str(
                QStringLiteral(
                    "Today is busier than usual: %1 so far against about %2 a day over the previous %3 days.")
                    .arg(plural(todayCount, "page", "pages"))
                    .arg(usual, 0, 'f', 1)
                    .arg(rules.trendDays - 1)));
        if (waitingLong > 0)
            insights.push_back(
                str(QStringLiteral("%1 waiting more than %2 minutes without being cleared.")
                        .arg(waitingLong == 1 ? QStringLiteral("1 page is")
                                              : QStringLiteral("%1 pages are").arg(waitingLong))
                        .arg(rules.waitingTooLongSeconds / 60)));
        const qint64 clearable = windowCount - windowReplaced; // a replaced page has nothing to clear
        if (clearable >= 10 && percent(windowAcked, clearable) < 80)
            insights.push_back(str(QStringLiteral("Only %1% of pages were cleared in the last %2 days; "
                                                  "clearing pages keeps response times accurate.")
                                       .arg(percent(windowAcked, clearable))
                                       .arg(rules.windowDays)));
    }
    summary["insights"] = insights;
    summary["bottlenecks"] = bottlenecks;

    Json perRoom = Json::array();
    for (const RoomStats *rs : roomOrder)
        perRoom.push_back(Json{{"name", str(rs->name)}, {"count", rs->count}, {"color", str(rs->color)}});
    summary["pages_per_room"] = perRoom;

    Json hours = Json::array();
    for (int h = 0; h < 24; ++h)
        hours.push_back(Json{{"hour", h}, {"count", byHour[h]}});
    summary["by_hour"] = hours;

    Json trend = Json::array();
    for (QDate d = trendFirst; d <= today; d = d.addDays(1))
        trend.push_back(Json{{"day", str(d.toString(Qt::ISODate))}, {"count", byDay.value(d)}});
    summary["daily_trend"] = trend;

    std::vector<const TypeStats *> typeOrder;
    for (const auto &[id, ts] : typeStats)
        if (ts.order < 1000000 || ts.count > 0)
            typeOrder.push_back(&ts);
    std::stable_sort(typeOrder.begin(), typeOrder.end(), [](const TypeStats *a, const TypeStats *b) {
        if (a->count != b->count)
            return a->count > b->count;
        return a->order < b->order;
    });
    Json byType = Json::array();
    for (const TypeStats *ts : typeOrder)
        byType.push_back(Json{{"label", str(ts->label)}, {"count", ts->count}, {"color", str(ts->color)}});
    summary["by_type"] = byType;

    // The middle of the times to the first "On my way": one slow morning does not move it much.
    Json onMyWay = Json::array();
    for (const RoomStats *rs : roomOrder) {
        if (rs->onMyWay.empty())
            continue;
        std::vector<double> times = rs->onMyWay;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
        onMyWay.push_back(
            Json{{"name", str(rs->name)}, {"median_seconds", round1(median)}, {"answered", qint64(n)}});
    }
    summary["median_on_my_way_seconds"] = onMyWay;
    return summary;
}

} // namespace mendora::server
