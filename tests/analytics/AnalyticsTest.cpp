#include "AnalyticsFixtures.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "analytics/AnalyticsController.h"
#include "analytics/AnalyticsFormat.h"
#include "analytics/AnalyticsReport.h"

#include <QSignalSpy>

using namespace AnalyticsFormat;
using namespace std::chrono_literals;

/// How the analytics report reads the server's summary and shows its figures, and how it loads.
class AnalyticsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each hour has two texts: the full one, and the one under its bar, which is empty where the
    // axis would be crowded. Of these rows 0, 12 and 15 are labelled, all multiples of three,
    // while 1, 11, 13, 14 and 23 are not.
    void hours_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("label"); // under an hour chart bar
        QTest::newRow("midnight") << 0 << "12a"
                                  << "12a";
        QTest::newRow("one") << 1 << "1a"
                             << "";
        QTest::newRow("eleven") << 11 << "11a"
                                << "";
        QTest::newRow("noon") << 12 << "12p"
                              << "12p";
        QTest::newRow("one pm") << 13 << "1p"
                                << "";
        QTest::newRow("two pm, unlabelled") << 14 << "2p"
                                            << "";
        QTest::newRow("three pm") << 15 << "3p"
                                  << "3p";
        QTest::newRow("eleven pm") << 23 << "11p"
                                   << "";
    }
    void hours() {
        QFETCH(int, hour);
        QFETCH(QString, shown);
        QFETCH(QString, label);
        QCOMPARE(formatHour(hour), shown);
        QCOMPARE(hourLabel(hour), label);
    }

    // The two texts differ below a minute: 59.6 truncates to 59s and rounds to 60s, which stays in
    // seconds rather than turning into 1.0m. The longer times read as minutes with one decimal in
    // both, so 100 s is 1.67 and shows 1.7m. The level limits are inclusive: 90 is still a success
    // and 180 still a warning.
    void seconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("truncating");
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<int>("level");
        QTest::newRow("59.6 s") << 59.6 << "59s"
                                << "60s" << int(ResponseLevel::Success);
        QTest::newRow("45.7 s") << 45.7 << "45s"
                                << "46s" << int(ResponseLevel::Success);
        QTest::newRow("90 s: success") << 90.0 << "1.5m"
                                       << "1.5m" << int(ResponseLevel::Success);
        QTest::newRow("100 s") << 100.0 << "1.7m"
                               << "1.7m" << int(ResponseLevel::Warning);
        QTest::newRow("175 s") << 175.0 << "2.9m"
                               << "2.9m" << int(ResponseLevel::Warning);
        QTest::newRow("180 s: warning") << 180.0 << "3.0m"
                                        << "3.0m" << int(ResponseLevel::Warning);
        QTest::newRow("250 s") << 250.0 << "4.2m"
                               << "4.2m" << int(ResponseLevel::Danger);
        QTest::newRow("none") << 0.0 << "0s"
                              << "0s" << int(ResponseLevel::Success);
    }
    void seconds() {
        QFETCH(double, seconds);
        QFETCH(QString, truncating);
        QFETCH(QString, rounding);
        QFETCH(int, level);
        QCOMPARE(secondsTruncating(seconds), truncating);
        QCOMPARE(secondsRounding(seconds), rounding);
        QCOMPARE(int(responseLevel(seconds)), level);
    }

    // Names of up to five characters stay whole, and a longer single word is cut to five. With
    // several words the first gives its initial and the second follows it, so "Hygiene Room 2"
    // becomes HRoom and loses its number.
    void shortRoomNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("two words") << "Operatory 3"
                                   << "O3";
        QTest::newRow("one long word") << "Reception"
                                       << "Recep";
        QTest::newRow("three words") << "Hygiene Room 2"
                                     << "HRoom";
        QTest::newRow("five or fewer") << "Op 1"
                                       << "Op 1";
        QTest::newRow("exactly five") << "X-Ray"
                                      << "X-Ray";
    }
    void shortRoomNames() {
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QCOMPARE(shortenRoomName(name), shortName);
    }

    void chartScalesAndSizes() {
        // Scale tops leave room above the highest bar, 7 giving 9, while a chart with nothing in
        // it keeps a top of 0.
        QCOMPARE(roomScaleTop(7), 9);
        QCOMPARE(roomScaleTop(4), 5);
        QCOMPARE(roomScaleTop(0), 0);
        QCOMPARE(hourScaleTop(10), 13);
        QCOMPARE(hourScaleTop(3), 4);
        // The trend's top is three above its highest count in both cases: 2 gives 5 and 10 gives
        // 13.
        QCOMPARE(trendScaleTop(2), 5.0);
        QCOMPARE(trendScaleTop(10), 13.0);
        // Twelve rooms get 40 each; at that rate three would get 120, but the chart is 180 high.
        QCOMPARE(roomChartHeight(12), 480);
        QCOMPARE(roomChartHeight(3), 180);
        QCOMPARE(trendDayLabel(QStringLiteral("2025-03-07")),
                 std::optional<QString>(QStringLiteral("03/07")));
        // A day that does not split into date parts gives no label instead of a wrong one.
        QCOMPARE(trendDayLabel(QStringLiteral("March 7")), std::nullopt);
        QCOMPARE(typePercent(3, 4), 75);
        QCOMPARE(typePercent(1, 3), 33);
        // No pages at all gives 0 percent, not a division by zero.
        QCOMPARE(typePercent(0, 0), 0);
        // The count is passed as text, because totals are kept as the server sent them; 250 s is
        // shown in minutes.
        QCOMPARE(bottleneckText(QStringLiteral("Op 2"), 250, QStringLiteral("7")),
                 QStringLiteral("Op 2: avg 4.2m response (7 alerts)"));
    }

    void axisTicksAndThePlacesUnderThePointer() {
        // A top of 9 gets ticks two apart and 13 gets them three apart, which keeps both axes to
        // about five marks.
        QCOMPARE(tickStep(9), 2);
        QCOMPARE(tickStep(5), 1);
        QCOMPARE(tickStep(13), 3);
        // Even a top below one steps by a whole unit, since counts have no fractions.
        QCOMPARE(tickStep(0.5), 1);
        // A plot from x 10, 100 wide, with four places of 25.
        const QList<std::pair<double, int>> cases{{9.9, -1}, {10, 0},    {34.9, 0},
                                                  {35, 1},   {109.9, 3}, {110, -1}};
        // Each place includes its left edge and excludes its right: 34.9 is 24.9 into the plot and
        // still in place 0, 35 opens place 1, and 110, the plot's far edge, is already outside.
        for (const auto &[x, place] : cases)
            QCOMPARE(slotAt(x, 10, 100, 4), place);
        // With no places there is nothing to point at, even inside the plot.
        QCOMPARE(slotAt(50, 10, 100, 0), -1);
    }

    void theReportAsDrawn() {
        // The report is maps and lists under string keys, so a misspelt key reads as an invalid
        // QVariant and not as a compile error; the tests below pin the keys as well as the values.
        const QVariantMap report = AnalyticsReport::build(Json::parse(kFullSummary));
        const QVariantList rooms = report.value(QStringLiteral("rooms")).toList();
        QCOMPARE(rooms.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("O3"));
        QCOMPARE(rooms.at(0).toMap().value(QStringLiteral("color")).value<QColor>(), QColor(0xFF1565C0));
        QVERIFY(!rooms.at(1).toMap().contains(QStringLiteral("color"))); // unreadable: the palette's info
        QCOMPARE(rooms.at(1).toMap().value(QStringLiteral("tooltip")).toString(),
                 QStringLiteral("Reception\n2 pages"));
        // The highest room count is 7, which roomScaleTop() lifts to 9.
        QCOMPARE(report.value(QStringLiteral("roomScaleTop")).toInt(), 9);
        const QVariantList hours = report.value(QStringLiteral("hours")).toList();
        QCOMPARE(hours.at(0).toMap().value(QStringLiteral("heat")).toDouble(), 0.3); // 3 of the busiest 10
        QCOMPARE(hours.at(1).toMap().value(QStringLiteral("heat")).toDouble(), 1.0);
        QCOMPARE(hours.at(1).toMap().value(QStringLiteral("tooltip")).toString(),
                 QStringLiteral("3p\n10 pages"));
        QCOMPARE(report.value(QStringLiteral("hourScaleTop")).toInt(), 13);
        QCOMPARE(report.value(QStringLiteral("trendScaleTop")).toDouble(), 5.0);
        const QVariantList types = report.value(QStringLiteral("types")).toList();
        // 3 Doctor Needed out of 3 + 1 pages.
        QCOMPARE(types.at(0).toMap().value(QStringLiteral("fraction")).toDouble(), 0.75);
        const QVariantList responses = report.value(QStringLiteral("responses")).toList();
        // 100 s lies past the success limit of 90 and within the warning limit of 180; the 250 s
        // of the next row is beyond both.
        QCOMPARE(responses.at(0).toMap().value(QStringLiteral("level")).toString(),
                 QStringLiteral("warning"));
        QCOMPARE(responses.at(1).toMap().value(QStringLiteral("level")).toString(), QStringLiteral("danger"));
        QCOMPARE(responses.at(2).toMap().value(QStringLiteral("acked")).toString(),
                 QStringLiteral("(0 acked)"));
        const QVariantList cards = report.value(QStringLiteral("cards")).toList();
        // The mean of 100, 250 and 0 is about 117 s, which lies in the warning band.
        QCOMPARE(cards.at(2).toMap().value(QStringLiteral("accent")).toString(), QStringLiteral("warning"));

        // All hours at 0: no bar is hot, and the sections the summary lacks are left out.
        Json quiet = Json::parse(kEmptySummary);
        // The busiest hour is what heat is measured against, so a busiest count of 0 must give a
        // heat of 0 and not 0 / 0.
        quiet["by_hour"] = Json::parse(R"([{"hour": 9, "count": 0}])");
        // Erased, not emptied: a missing section loses its key in the report, while the empty
        // rooms array keeps its own.
        quiet.erase("by_type");
        const QVariantMap drawn = AnalyticsReport::build(quiet);
        QCOMPARE(drawn.value(QStringLiteral("hours"))
                     .toList()
                     .at(0)
                     .toMap()
                     .value(QStringLiteral("heat"))
                     .toDouble(),
                 0.0);
        QVERIFY(!drawn.contains(QStringLiteral("types")));
        QVERIFY(drawn.contains(QStringLiteral("rooms")));
    }

    void aFullSummaryIsReadSectionBySection() {
        const Json s = Json::parse(kFullSummary);
        QCOMPARE(today(s), 12);
        QCOMPARE(thisWeek(s), 57);
        // Hour 0 is midnight, a real peak hour, and must not be taken for an absent one.
        QCOMPARE(peakHour(s)->hour, 0);
        // The count is a number in the JSON and text here.
        QCOMPARE(peakHour(s)->count, QStringLiteral("9"));
        const auto rows = responses(s);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 3);
        QCOMPARE(rows->at(1).total, QStringLiteral("7")); // printed as sent
        QCOMPARE(rows->at(2).seconds, 0.0);               // null counts as 0...
        QCOMPARE(*averageResponse(*rows), 350.0 / 3);     // ...and is still counted
        QCOMPARE(*insights(s), (QStringList{"Op 2 waits longest", "Mornings are busiest"}));
        QCOMPARE(bottlenecks(s)->first().name, QStringLiteral("Op 2"));
        const auto rooms = pagesPerRoom(s);
        QCOMPARE(rooms->first().color, std::optional<QColor>(QColor(0xFF1565C0u)));
        QCOMPARE(rooms->at(1).color, std::nullopt); // drawn in the palette's info
        QCOMPARE(byHour(s)->at(1).count, 10);
        QCOMPARE(dailyTrend(s)->first().day, QStringLiteral("2025-03-07"));
        QCOMPARE(byType(s)->at(1).color, std::nullopt); // drawn in silver
    }

    void anEmptySummaryHasEmptySectionsAndNoAverage() {
        const Json s = Json::parse(kEmptySummary);
        // A null peak hour reads as none, unlike hour 0 in the full summary.
        QCOMPARE(peakHour(s), std::nullopt); // the card is left out
        QVERIFY(responses(s) && responses(s)->isEmpty());
        // An empty list is a readable section with no average, so the outer optional is set and
        // the inner one is not.
        QCOMPARE(averageResponse(*responses(s)), std::nullopt); // "—", "no ack data"
        for (const auto &section :
             {pagesPerRoom(s).has_value(), byHour(s).has_value(), dailyTrend(s).has_value(),
              byType(s).has_value(), insights(s).has_value(), bottlenecks(s).has_value()})
            QVERIFY(section);
        QVERIFY(pagesPerRoom(s)->isEmpty());
    }

    // Every row breaks one section in its own way: missing, of the wrong type, lacking a member,
    // or out of range. Hour 24 fails because hours run from 0 to 23, and "03-07" because a day
    // needs a year, month and day.
    void aSectionThatCannotBeDrawnIsNotAvailableAlone_data() {
        QTest::addColumn<QByteArray>("change"); // one member of the full summary replaced
        QTest::addColumn<QString>("broken");
        QTest::newRow("rooms missing") << QByteArray(R"({"pages_per_room": null})") << "rooms";
        QTest::newRow("a room count as text")
            << QByteArray(R"({"pages_per_room": [{"name": "Op 1", "count": "3"}]})") << "rooms";
        QTest::newRow("a room without a name")
            << QByteArray(R"({"pages_per_room": [{"count": 3}]})") << "rooms";
        QTest::newRow("an hour of 24") << QByteArray(R"({"by_hour": [{"hour": 24, "count": 1}]})") << "hours";
        QTest::newRow("a day of two parts")
            << QByteArray(R"({"daily_trend": [{"day": "03-07", "count": 1}]})") << "trend";
        QTest::newRow("types a text") << QByteArray(R"({"by_type": "none"})") << "types";
        QTest::newRow("an insight a number") << QByteArray(R"({"insights": [3]})") << "insights";
        QTest::newRow("a bottleneck without seconds")
            << QByteArray(R"({"bottlenecks": [{"name": "Op 2"}]})") << "bottlenecks";
        QTest::newRow("responses missing") << QByteArray(R"({"avg_response_seconds": null})") << "responses";
    }
    void aSectionThatCannotBeDrawnIsNotAvailableAlone() {
        QFETCH(QByteArray, change);
        QFETCH(QString, broken);
        Json s = Json::parse(kFullSummary);
        // A JSON merge patch replaces an array whole rather than joining its items, and a null
        // removes the member, so the null rows test a missing section.
        s.merge_patch(Json::parse(change.constData()));
        const QMap<QString, bool> readable{
            {"rooms", pagesPerRoom(s).has_value()}, {"hours", byHour(s).has_value()},
            {"trend", dailyTrend(s).has_value()},   {"types", byType(s).has_value()},
            {"insights", insights(s).has_value()},  {"bottlenecks", bottlenecks(s).has_value()},
            {"responses", responses(s).has_value()}};
        // Checks both directions at once: the broken section must be unreadable and every other
        // one readable, with the key naming the culprit on failure.
        for (auto it = readable.begin(); it != readable.end(); ++it)
            QVERIFY2(it.value() == (it.key() != broken), qPrintable(it.key()));
        QCOMPARE(today(s), 12); // the figures still read
    }

    void loadsShowTheirOutcomesAndKeepTheLastSummary() {
        FakeHttpServer server;
        server.route("GET /analytics/summary", 200, kFullSummary);
        AnalyticsController analytics;
        TimeContext time;
        // Set before the controller opens, so its reload timer runs at the short interval; the
        // later waits in this test depend on those timed reloads, as nothing else asks for them.
        time.timings.analyticsRefresh = 100ms; // the two-minute reload, shortened
        analytics.setTimeContext(&time);
        analytics.setServerUrl(server.baseUrl());
        QSignalSpy finished(&analytics, &AnalyticsController::loadFinished);
        analytics.open();
        // The answer arrives through the event loop, so right after open() the load is still under
        // way.
        QVERIFY(analytics.loading());
        QVERIFY(finished.wait());
        QVERIFY(!analytics.loading());
        QVERIFY(analytics.hasData());
        QCOMPARE(analytics.error(), QString());
        QCOMPARE(server.requestLines().last(), QByteArray("GET /analytics/summary HTTP/1.1"));

        // A timed reload that the server refuses shows the error at once, without a loading view,
        // and keeps the summary for the export.
        server.route("GET /analytics/summary", 503, "{}");
        // Records the loading flag at each change, as a loading view that came and went during the
        // reload would be missed by looking afterwards.
        QList<bool> loadingSeen;
        const auto watch = connect(&analytics, &AnalyticsController::changed, this,
                                   [&] { loadingSeen << analytics.loading(); });
        QVERIFY(finished.wait());
        // The lambda refers to locals of this test, and the next reloads are not meant to be
        // recorded.
        disconnect(watch);
        QCOMPARE(analytics.error(), QStringLiteral("Server returned 503"));
        // Without a recorded change the next check would pass on an empty list and prove nothing.
        QVERIFY(!loadingSeen.isEmpty());
        QVERIFY(!loadingSeen.contains(true));
        // 12 comes from the first answer; the refused reload did not overwrite it.
        QCOMPARE(today(analytics.summary()), 12);

        // A 200 that is not an object is a failure to reach a summary.
        server.route("GET /analytics/summary", 200, "[1, 2]");
        // Waits for the next timed reload, which finds the array. The status is fine, so the
        // message is the one for an unreachable server, not "Server returned 200".
        QVERIFY(finished.wait());
        QVERIFY(analytics.error().startsWith(QStringLiteral("Cannot reach server: ")));
        QVERIFY(analytics.hasData());

        // Retry shows the loading view until the answer; a good answer clears the error.
        analytics.close(); // no more timed reloads to race with
        server.route("GET /analytics/summary", 200, kEmptySummary);
        // Opening again starts a load at once and, unlike a timed reload, shows it as loading even
        // though an older summary is held.
        analytics.open();
        QVERIFY(analytics.loading());
        QVERIFY(finished.wait());
        QCOMPARE(analytics.error(), QString());
        // 0 in place of 12 shows that the new summary replaced the old one.
        QCOMPARE(today(analytics.summary()), 0);
    }

    void noAnswerSaysCannotReachServer() {
        AnalyticsController analytics;
        TimeContext time;
        analytics.setTimeContext(&time);
        // Port 9 on the local machine is expected to have no listener, so the connection fails
        // without any HTTP status.
        analytics.setServerUrl(QStringLiteral("http://127.0.0.1:9"));
        QSignalSpy finished(&analytics, &AnalyticsController::loadFinished);
        analytics.open();
        // Longer than the default five seconds, as some systems take a while to give up on a
        // connection.
        QVERIFY(finished.wait(15000));
        // "Cannot reach server: " is 21 characters long, so a greater size means that a reason
        // follows it.
        QVERIFY2(analytics.error().startsWith(QStringLiteral("Cannot reach server: ")) &&
                     analytics.error().size() > 21,
                 qPrintable(analytics.error()));
        QVERIFY(!analytics.hasData());
        analytics.close();
    }

    // A Refresh while a timed reload waits: the reload's older answer, coming last, is not shown.
    void anOvertakenLoadChangesNothing() {
        FakeHttpServer server;
        server.routeStream("GET /analytics/summary", {kFullSummary, true, 4, true});
        AnalyticsController analytics;
        TimeContext time;
        analytics.setTimeContext(&time);
        analytics.setServerUrl(server.baseUrl());
        QSignalSpy finished(&analytics, &AnalyticsController::loadFinished);
        analytics.open();
        QTRY_COMPARE(server.requestsTo("GET /analytics/summary").size(), 1);
        server.dropStream("GET /analytics/summary");
        server.route("GET /analytics/summary", 200, kEmptySummary);
        analytics.refresh();
        QVERIFY(finished.wait());
        QCOMPARE(today(analytics.summary()), 0);
        server.releaseHeld();
        QVERIFY(finished.wait());
        QCOMPARE(today(analytics.summary()), 0);
        QVERIFY(!analytics.loading());
        QCOMPARE(analytics.error(), QString());
        analytics.close();
    }

    void aLoadEndingAfterCloseChangesNothing() {
        FakeHttpServer server;
        server.route("GET /analytics/summary", 503, "{}");
        AnalyticsController analytics;
        TimeContext time;
        analytics.setTimeContext(&time);
        analytics.setServerUrl(server.baseUrl());
        QSignalSpy finished(&analytics, &AnalyticsController::loadFinished);
        // Closing before the event loop runs guarantees that the 503 arrives at a closed screen.
        // loadFinished is still sent, which lets the test know when to look.
        analytics.open();
        analytics.close();
        QVERIFY(finished.wait());
        // An open screen would show "Server returned 503" here.
        QCOMPARE(analytics.error(), QString());
        QVERIFY(analytics.loading()); // untouched: the screen is gone
    }
};

MENDORA_TEST_MAIN(AnalyticsTest)
#include "AnalyticsTest.moc"
