// Analytics computed from a small fixed set of stored pages, against figures worked out by hand.
// The server's clock is fixed at Wednesday 12 March 2025, 15:30 local time.

#include "ServerHarness.h"

#include <QDateTime>
#include <QTest>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {
// Milliseconds since the epoch for a local time in 2025, the unit in which pages keep createdAt. A
// QDateTime made from a bare date and time is local, so a page written here as 9:10 belongs to
// hour 9 in whatever time zone the test runs.
qint64 at(int month, int day, int hour, int minute) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}
// Handed to the server as its clock in init(), so "today", the week and the 30 days stay put
// whatever the real date is.
const qint64 kNow = at(3, 12, 15, 30);
} // namespace

// Each test writes pages straight into the server's store, which lets it choose past times and
// delays, and then reads the figures over HTTP as a client would. init() gives every test a new
// server with the same three rooms and two alert types and no pages, so the expected counts start
// from zero.
class AnalyticsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ServerHarness> h;
    qint64 op1 = 0, op2 = 0, lab = 0, doctor = 0, checkout = 0;

    // Stores a page with the name, label and colors copied from the room and alert type, and
    // returns what the store gives back, which respond() takes as the page's id. An unknown room
    // or type stores nothing and gives -1.
    qint64 addPage(qint64 roomId, qint64 typeId, qint64 raised, std::optional<int> ackAfterSeconds) {
        Store &store = h->server().store();
        const Room *room = store.room(roomId);
        const AlertType *type = store.alertType(typeId);
        if (!room || !type)
            return -1;
        Page p;
        p.roomId = room->id;
        p.roomName = room->name;
        p.roomColor = room->color;
        p.buttonTypeId = type->id;
        p.label = type->label;
        p.color = type->color;
        p.createdAt = raised;
        // Without a value acknowledgedAt stays unset, and the page counts as still open. The
        // seconds are widened to qint64 before the multiplication, as an int would overflow past
        // 2,147,483 seconds.
        if (ackAfterSeconds)
            p.acknowledgedAt = raised + qint64(*ackAfterSeconds) * 1000;
        return store.addPage(p);
    }
    /// An "On my way" to a stored page, this many seconds after it was raised.
    void respond(qint64 pageId, qint64 userId, int afterSeconds) {
        // The page is read back for its createdAt, so the response time is relative to the page
        // and the caller gives only the delay.
        const auto page = h->server().store().page(pageId);
        QVERIFY(page);
        QVERIFY(h->server().store().addResponse(pageId,
                                                PageResponse{userId, QStringLiteral("User %1").arg(userId),
                                                             page->createdAt + afterSeconds * 1000}));
    }

  private Q_SLOTS:
    void init() {
        h = std::make_unique<ServerHarness>([](ServerOptions &o) { o.clock = [] { return kNow; }; });
        QVERIFY(h->addUser(QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("1234")) > 0);
        QVERIFY(!h->signInByDefault(QStringLiteral("owner"), QStringLiteral("1234")).isEmpty());
        // The order matters: the figures per room are expected as Op 1, Op 2, Lab, the order in
        // which the rooms are added here.
        op1 = h->addRoom(QStringLiteral("Op 1"), QStringLiteral("#111111"));
        op2 = h->addRoom(QStringLiteral("Op 2"), QStringLiteral("#222222"));
        lab = h->addRoom(QStringLiteral("Lab"), QStringLiteral("#333333"));
        doctor = h->addType(QStringLiteral("Doctor"), QStringLiteral("#AA0000"));
        checkout = h->addType(QStringLiteral("Checkout"), QStringLiteral("#00AA00"));
        QVERIFY(op1 > 0 && op2 > 0 && lab > 0 && doctor > 0 && checkout > 0);
    }
    void cleanup() { h.reset(); }

    void emptyPracticeGivesEmptyFigures() {
        const HttpResult r = h->get(QStringLiteral("/analytics/summary"));
        QCOMPARE(r.status, 200);
        JCOMPARE(r.json["today"], 0);
        JCOMPARE(r.json["this_week"], 0);
        JCOMPARE(r.json["peak_hour"], nullptr);
        JCOMPARE(r.json["avg_response_seconds"], Json::array());
        JCOMPARE(r.json["bottlenecks"], Json::array());
        // Even with nothing to report there is one insight, while the lists per room above are
        // empty and the peak hour is null.
        QCOMPARE(r.json["insights"].size(), size_t(1));
        // The trend has a row for each of 14 days, pages or not, oldest first: index 0 is 27
        // February and index 13 is today.
        QCOMPARE(r.json["daily_trend"].size(), size_t(14));
        JCOMPARE(r.json["daily_trend"][0], (Json{{"day", "2025-02-27"}, {"count", 0}}));
        JCOMPARE(r.json["daily_trend"][13], (Json{{"day", "2025-03-12"}, {"count", 0}}));
        JCOMPARE(r.json["pages_per_room"][2], (Json{{"name", "Lab"}, {"count", 0}, {"color", "#333333"}}));
    }

    // The median time to the first "On my way", per room: later responders and rooms without any
    // do not count.
    void medianTimeToOnMyWay() {
        // The minute only spreads the pages out: 20, 90 and 40 give 9:02, 9:09 and 9:04. The
        // delays are not in order, so the median needs them sorted.
        for (const int seconds : {20, 90, 40})
            respond(addPage(op1, doctor, at(3, 12, 9, seconds / 10), 300), 1, seconds);
        // Op 1 now has the delays 15, 20, 40 and 90, an even number, so the median is the mean of
        // the middle two: (20 + 40) / 2 = 30. Taking the 50 of the second responder instead of the
        // 15 would give 45.
        const qint64 twice = addPage(op1, doctor, at(3, 12, 11, 0), 300);
        respond(twice, 2, 15);
        respond(twice, 1, 50); // the second responder: the first one counts
        respond(addPage(op2, checkout, at(3, 11, 10, 0), {}), 1, 10); // still open: counts too
        respond(addPage(op2, checkout, at(3, 11, 11, 0), 100), 1, 30);
        addPage(op2, checkout, at(3, 11, 12, 0), 100); // nobody said "On my way"
        addPage(lab, doctor, at(3, 11, 12, 0), 100);
        respond(addPage(lab, doctor, at(1, 20, 10, 0), 10), 1, 5); // older than 30 days
        // Op 2 has 10 and 30, so 20, and its page without a response is missing from "answered".
        // Lab has no row at all: its recent page has no response and its answered one is too old.
        JCOMPARE(h->get(QStringLiteral("/analytics/summary")).json["median_on_my_way_seconds"],
                 (Json::array({Json{{"name", "Op 1"}, {"median_seconds", 30.0}, {"answered", 4}},
                               Json{{"name", "Op 2"}, {"median_seconds", 20.0}, {"answered", 2}}})));
    }

    // One set of ten pages feeds every figure, so a page added or moved here changes several
    // expectations below. Nine of the ten lie within the 30 days.
    void figuresFromStoredPages() {
        addPage(op1, doctor, at(3, 12, 9, 10), 60);   // today
        addPage(op1, doctor, at(3, 12, 9, 40), 120);  // today
        addPage(op2, checkout, at(3, 12, 9, 50), {}); // today, still open
        addPage(op2, doctor, at(3, 11, 14, 5), 300);  // Tuesday
        addPage(op2, doctor, at(3, 10, 14, 20), 200); // Monday
        addPage(op2, checkout, at(3, 10, 9, 5), 250); // Monday
        addPage(op1, checkout, at(3, 9, 11, 0), 30);  // Sunday: last week
        addPage(op1, doctor, at(2, 27, 10, 0), 90);   // first day of the 14-day trend
        addPage(op2, doctor, at(2, 15, 10, 0), {});   // in the 30 days, before the trend, open
        addPage(lab, doctor, at(1, 20, 10, 0), 10);   // older than 30 days: counted nowhere

        const HttpResult r = h->get(QStringLiteral("/analytics/summary"));
        QCOMPARE(r.status, 200);
        const Json &s = r.json;
        // The members are compared in the order they are served. The list is not alphabetical, so
        // an answer with sorted keys would fail.
        const std::vector<std::string> members = {"today",
                                                  "this_week",
                                                  "peak_hour",
                                                  "avg_response_seconds",
                                                  "insights",
                                                  "bottlenecks",
                                                  "pages_per_room",
                                                  "by_hour",
                                                  "daily_trend",
                                                  "by_type",
                                                  "median_on_my_way_seconds"};
        size_t i = 0;
        for (const auto &[key, value] : s.items())
            JCOMPARE(key, members[i++]);

        JCOMPARE(s["today"], 3);
        // The week starts on Monday: three pages today, one on Tuesday and two on Monday. Sunday's
        // page is left out.
        JCOMPARE(s["this_week"], 6);
        // Three pages of today and Monday's 9:05 share hour 9; hours are added up over all the
        // days of the period.
        JCOMPARE(s["peak_hour"], (Json{{"hour", 9}, {"count", 4}}));
        // Only acknowledged pages enter the average. Op 1: (60 + 120 + 30 + 90) / 4 = 75. Op 2:
        // (300 + 200 + 250) / 3 = 250, with a total of 3 although the room has 5 pages, as two are
        // still open.
        JCOMPARE(s["avg_response_seconds"],
                 (Json::array({Json{{"name", "Op 1"}, {"avg_seconds", 75.0}, {"total", 4}},
                               Json{{"name", "Op 2"}, {"avg_seconds", 250.0}, {"total", 3}}})));
        JCOMPARE(s["bottlenecks"],
                 (Json::array({Json{{"name", "Op 2"}, {"avg_seconds", 250.0}, {"total", 3}}})));
        // Open pages count here, and a room without pages keeps its row with 0, unlike in the
        // averages above.
        JCOMPARE(s["pages_per_room"],
                 (Json::array({Json{{"name", "Op 1"}, {"count", 4}, {"color", "#111111"}},
                               Json{{"name", "Op 2"}, {"count", 5}, {"color", "#222222"}},
                               Json{{"name", "Lab"}, {"count", 0}, {"color", "#333333"}}})));
        Json hours = Json::array();
        for (int hr = 0; hr < 24; ++hr)
            hours.push_back(Json{{"hour", hr},
                                 {"count", hr == 9                ? 4
                                           : hr == 14 || hr == 10 ? 2
                                           : hr == 11             ? 1
                                                                  : 0}});
        JCOMPARE(s["by_hour"], hours);

        Json trend = Json::array();
        const std::map<std::string, int> counts = {
            {"2025-02-27", 1}, {"2025-03-09", 1}, {"2025-03-10", 2}, {"2025-03-11", 1}, {"2025-03-12", 3}};
        // Days without a page must be there with 0, so the expectation walks the calendar from the
        // first day to today instead of listing the days that have pages.
        for (QDate d(2025, 2, 27); d <= QDate(2025, 3, 12); d = d.addDays(1)) {
            const std::string day = str(d.toString(Qt::ISODate));
            trend.push_back(Json{{"day", day}, {"count", counts.count(day) ? counts.at(day) : 0}});
        }
        JCOMPARE(s["daily_trend"], trend);

        JCOMPARE(s["by_type"],
                 (Json::array({Json{{"label", "Doctor"}, {"count", 6}, {"color", "#AA0000"}},
                               Json{{"label", "Checkout"}, {"count", 3}, {"color", "#00AA00"}}})));

        // The percentages are of the 9 pages: 4 is 44%, 5 is 56%, 6 is 67%. The averages are shown
        // in minutes, 75 s as 1.3 and 250 s as 4.2. The 13 days before today hold 5 pages, so 5 /
        // 13 gives 0.4 a day. The two waiting pages are today's from 9:50 and the one of 15
        // February.
        JCOMPARE(s["insights"], (Json::array({
                                    "Busiest hour is 9 AM–10 AM: 4 of 9 pages in the last 30 days (44%).",
                                    "Op 2 pages the most: 5 in the last 30 days (56% of all pages).",
                                    "\"Doctor\" is the most common alert: 6 pages (67%).",
                                    "Fastest response: Op 1 (avg 1.3 min). Slowest: Op 2 (avg 4.2 min).",
                                    "Today is busier than usual: 3 pages so far against about 0.4 a day over "
                                    "the previous 13 days.",
                                    "2 pages are waiting more than 10 minutes without being cleared.",
                                })));
    }

    void historyAnswersStoredPagesWithResponseTimes() {
        addPage(op2, doctor, at(3, 12, 9, 10), 75);
        addPage(op1, checkout, at(3, 12, 11, 0), {});
        const HttpResult r = h->get(QStringLiteral("/pages?limit=500"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.size(), size_t(2));
        JCOMPARE(r.json[0]["room"], "Op 1"); // newest first
        JCOMPARE(r.json[0]["acknowledged"], false);
        // An open page has null here, not 0, which would read as an instant answer.
        JCOMPARE(r.json[0]["response_seconds"], nullptr);
        JCOMPARE(r.json[1]["room"], "Op 2");
        JCOMPARE(r.json[1]["type"], "Doctor");
        JCOMPARE(r.json[1]["color"], "#AA0000");
        JCOMPARE(r.json[1]["acknowledged"], true);
        JCOMPARE(r.json[1]["response_seconds"], 75.0);
        const QDateTime created =
            QDateTime::fromString(qstr(r.json[1]["created_at"].get<std::string>()), Qt::ISODateWithMs);
        // Compared as a moment and not as text, so the served time must name the same instant as
        // the stored one.
        QCOMPARE(created.toMSecsSinceEpoch(), at(3, 12, 9, 10));
    }
};

QTEST_GUILESS_MAIN(AnalyticsTest)
#include "AnalyticsTest.moc"
