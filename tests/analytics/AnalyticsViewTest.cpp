/*
 * Drives the analytics screen as a user would, from the dashboard's button to the drawn report,
 * with a fake HTTP server answering the summary request. What the window shows is read from its
 * items by object name, and what is exported ends up in a recording sharer instead of a real share
 * facility. init() routes a full summary, and a test that needs another answer routes the same
 * path again, before openAnalytics() for the first load or after it for a later one. The server
 * and the recorded exports start afresh for each test, while the harness is shared by them all.
 */
#include "AnalyticsFixtures.h"
#include "FakeHttpServer.h"
#include "RecordingSharer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "analytics/AnalyticsController.h"
#include "ui/ThemeService.h"

#include <QTemporaryDir>

/// Analytics & Insights through the window: opened from the dashboard's title bar, its report read
/// as drawn, the charts pointed at with the mouse and the arrow keys, reloaded, and exported from
/// the sheet.
class AnalyticsViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Made anew by init(), so the requests that loads() counts begin at zero in each test.
    std::unique_ptr<FakeHttpServer> server;
    RecordingSharer sharer;

    // Looked up beneath the screen's item on every call, so it may be called only while the screen
    // exists; after the last Escape in theKeyboardWalksAChartsBars() there is no such item.
    AnalyticsController *controller() { return item("analyticsScreen")->findChild<AnalyticsController *>(); }
    QObject *sheet() { return item("analyticsScreen")->findChild<QObject *>(QStringLiteral("exportSheet")); }
    // Tests wait for this before they click or press keys in the sheet, and for `visible` to turn
    // false after it closes.
    bool sheetOpen() { return sheet()->property("opened").toBool(); }
    qsizetype loads() { return server->requestsTo("GET /analytics/summary").size(); }

    // Waits in three stages: the screen is visible, its first load has ended, and a frame has been
    // drawn. A failed load ends the loading too, so this also serves the error tests. A route that
    // never answers must be set after this call, or the second wait runs into its timeout.
    void openAnalytics() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("analyticsButton"));
        QTRY_VERIFY(item("analyticsScreen") && item("analyticsScreen")->isVisible());
        QTRY_VERIFY(!controller()->loading());
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    QList<QQuickItem *> shown(const QString &name) { return ViewHarness::allVisible(window, name); }
    QStringList texts(const QString &name) {
        QStringList out;
        // Hidden items are left out, so comparing the whole list also proves that nothing more is
        // shown under that name.
        for (QQuickItem *i : shown(name))
            out << i->property("text").toString();
        return out;
    }
    /// Each summary card as "label|value|sub".
    QStringList cards() {
        QStringList out;
        // Reads the accessible name, such as "Today: 12, pages sent", so the check covers what a
        // screen reader is told.
        for (QQuickItem *card : shown(QStringLiteral("summaryCard")))
            out << ViewHarness::accessible(card)->text(QAccessible::Name);
        return out;
    }
    // The message a chart's box shows in place of its chart. It is empty while the message is
    // hidden, so comparing with QString() checks that no message covers the chart.
    QString boxText(const char *box) {
        return item(box)->findChild<QQuickItem *>(QStringLiteral("chartBoxText"))->isVisible()
                   ? item(box)
                         ->findChild<QQuickItem *>(QStringLiteral("chartBoxText"))
                         ->property("text")
                         .toString()
                   : QString();
    }
    /// The labels drawn under a chart's places, "" where a place has none.
    QStringList labelsUnder(const char *chart) {
        QStringList out;
        // Children without a `label` property are not places and are skipped. A hidden label still
        // adds "", so the list keeps one entry per place: {"", "3p"} means that the first of two
        // places is unlabelled.
        for (QQuickItem *child : item(chart)->childItems())
            if (child->property("label").isValid())
                out << (child->isVisible() ? child->property("label").toString() : QString());
        return out;
    }
    /// Brings a chart into view and moves the pointer over the middle of its place `index`, at the
    /// height of the plot's middle.
    void pointAt(QQuickItem *chart, int index, int count) {
        auto *list = item("analyticsReport");
        // The position within the scrolled content does not change with the current scroll, and
        // contentY is counted in the same coordinates.
        const QPointF inList =
            chart->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
        // Leaves 40 pixels above the chart. For a chart nearer than that to the top the difference
        // is negative, and the 0 keeps the list from scrolling past its start.
        list->setProperty("contentY", std::max(0.0, inList.y() - 40));
        // The plot's place is read only after the scrolled list has been drawn.
        QVERIFY(ViewHarness::waitForFrame(window));
        // Takes the first item found inside the chart, which must be the one with `plotArea`; with
        // another item the rectangle would be empty and the width check below would fail.
        QQuickItem *view = chart->findChild<QQuickItem *>();
        const QRectF plot = view->property("plotArea").toRectF();
        QVERIFY(plot.width() > 0);
        // The plot is cut into `count` equal places and the middle of one is taken: for index 1 of
        // 2 on a plot 200 wide, 1.5 * 200 / 2 = 150 from its left edge.
        const QPointF at(plot.x() + (index + 0.5) * plot.width() / count, plot.center().y());
        QTest::mouseMove(window, view->mapToScene(at).toPoint());
    }
    // Empty while the tooltip is hidden, so a comparison with QString() waits for it to go.
    QString tooltip(const char *chart) {
        auto *tip = item(chart)->findChild<QQuickItem *>(QStringLiteral("chartTooltip"));
        return tip->isVisible() ? tip->findChild<QQuickItem *>(QStringLiteral("chartTooltipText"))
                                      ->property("text")
                                      .toString()
                                : QString();
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        // The theme service is one instance for the whole process, so it is loaded again here,
        // after the preferences are cleared.
        ThemeService::instance().load();
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /analytics/summary", 200, kFullSummary);
        sharer.shared.clear();
        sharer.asked.clear();
        sharer.answer.clear();
        sharer.chosenPath.clear();
        // The sharer is installed by address for the whole process; cleanup() takes it out again.
        FileSharer::install(&sharer);
    }
    void cleanup() {
        FileSharer::install(nullptr);
        // The window goes before the server it sends its requests to.
        delete window;
        window = nullptr;
        server.reset();
    }

    void theReportShowsEveryCardTextAndChart() {
        openAnalytics();
        QVERIFY(item("analyticsReport")->isVisible());
        // Mean of 100, 250 and a null counted as 0: 116.7 s.
        QCOMPARE(cards(), (QStringList{"Today: 12, pages sent", "This Week: 57, pages sent",
                                       "Avg Response: 1.9m, per alert", "Busiest Hour: 12a, 9 hist. pages"}));
        // Index 2 is the Avg Response card, whose 1.9m is drawn in the warning colour.
        QCOMPARE(shown("summaryValue").at(2)->property("color").value<QColor>(),
                 ThemeService::instance().warning());
        QCOMPARE(texts("insightText"), (QStringList{"Op 2 waits longest", "Mornings are busiest"}));
        QCOMPARE(texts("bottleneckText"), QStringList{"Op 2: avg 4.2m response (7 alerts)"});
        // Chart labels are shortened, while the tooltips give the full names: O3 is Operatory 3
        // and Recep is Reception.
        QCOMPARE(labelsUnder("roomChart"), (QStringList{"O3", "Recep"}));
        QCOMPARE(labelsUnder("hourChart"), (QStringList{"", "3p"}));
        QCOMPARE(labelsUnder("trendChart"), QStringList{"03/07"});
        QCOMPARE(item("roomChartBox")->height(), 180.0);
        // The share is of all alerts by type: 3 of 4 is 75%.
        QCOMPARE(texts("typeDetail"), (QStringList{"3  (75%)", "1  (25%)"}));
        // From a minute up, times are in minutes with one decimal: 100 s / 60 gives 1.7m and 250 s
        // / 60 gives 4.2m. The room without a time counts as 0s, and 42 seconds below stay 42s.
        QCOMPARE(texts("responseTime"), (QStringList{"1.7m", "4.2m", "0s"}));
        // The 4.2m row is drawn in the danger colour, one step beyond the warning colour of the
        // 1.9m mean.
        QCOMPARE(shown("responseTime").at(1)->property("color").value<QColor>(),
                 ThemeService::instance().danger());
        QCOMPARE(texts("onMyWayTime"), (QStringList{"42s", "4.2m"}));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_report"));

        auto *list = item("analyticsReport");
        // The content's height less the visible height is the furthest scroll position, so the
        // second screenshot shows the end of the report.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_report_lower"));
    }

    void pointingAtABarShowsItsTooltipAndBrightensIt() {
        openAnalytics();
        QQuickItem *rooms = item("roomChart");
        pointAt(rooms, 1, 2);
        // The tooltip follows the mouse event with some delay, so this waits; the index can then
        // be compared at once.
        QTRY_COMPARE(tooltip("roomChart"), QStringLiteral("Reception\n2 pages"));
        QCOMPARE(controller()->touchedIndex(), 1);
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_room_tooltip"));
        // Off the plot: nothing is touched.
        QTest::mouseMove(window, rooms->mapToScene(QPointF(rooms->width() - 1, 1)).toPoint());
        // One pixel in from the chart's top right corner is still inside the item but outside the
        // plot's rectangle.
        QTRY_COMPARE(controller()->touchedIndex(), -1);
        QCOMPARE(tooltip("roomChart"), QString());

        pointAt(item("hourChart"), 1, 2);
        QTRY_COMPARE(tooltip("hourChart"), QStringLiteral("3p\n10 pages"));
        // With a single place the middle of the plot is the point itself: (0 + 0.5) / 1 of the
        // width.
        pointAt(item("trendChart"), 0, 1);
        QTRY_COMPARE(tooltip("trendChart"), QStringLiteral("2025-03-07\n2 pages"));
    }

    void theKeyboardWalksAChartsBars() {
        openAnalytics();
        // Tab from the title bar's buttons into the first chart.
        QQuickItem *rooms = item("roomChart");
        // At most eight Tabs, so a chart that never takes the focus fails the check below instead
        // of looping for ever.
        for (int i = 0; i < 8 && !rooms->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(rooms->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_COMPARE(controller()->touchedIndex(), 0);
        QCOMPARE(tooltip("roomChart"), QStringLiteral("Operatory 3\n7 pages"));
        // A screen reader gets the tooltip's content on one line, with a comma for the line break.
        QCOMPARE(ViewHarness::accessible(rooms)->text(QAccessible::Description),
                 QStringLiteral("Operatory 3, 7 pages"));
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_COMPARE(controller()->touchedIndex(), 1);
        QTest::keyClick(window, Qt::Key_Right); // stays on the last
        QCOMPARE(controller()->touchedIndex(), 1);
        QTest::keyClick(window, Qt::Key_Escape); // lets go of the bar, not of the screen
        QTRY_COMPARE(controller()->touchedIndex(), -1);

        // On to the trend chart, further down: the report scrolls to show it whole.
        QQuickItem *trend = item("trendChart");
        for (int i = 0; i < 4 && !trend->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(trend->hasActiveFocus());
        QQuickItem *list = item("analyticsReport");
        // Measured against the list's visible area, not its content, so a top of at least 0 and a
        // bottom within the list's height mean that no part is cut off.
        const QRectF shownAt = trend->mapRectToItem(list, QRectF(0, 0, trend->width(), trend->height()));
        QVERIFY2(shownAt.top() >= 0 && shownAt.bottom() <= list->height(),
                 "the trend chart is scrolled into view");
        QTest::keyClick(window, Qt::Key_Left); // from none, the last point
        QTRY_COMPARE(tooltip("trendChart"), QStringLiteral("2025-03-07\n2 pages"));
        // Escape works in two stages: with a point touched it only lets go of the point, and with
        // none touched the next one closes the screen.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(tooltip("trendChart"), QString());
        QVERIFY(item("analyticsScreen"));
        QTest::keyClick(window, Qt::Key_Escape); // then back to the board
        QTRY_VERIFY(!item("analyticsScreen"));
    }

    void nothingSentYet() {
        server->route("GET /analytics/summary", 200, kEmptySummary);
        openAnalytics();
        // Only three cards: with no pages there is no busiest hour, and its card is left out.
        QCOMPARE(cards(), (QStringList{"Today: 0, pages sent", "This Week: 0, pages sent",
                                       "Avg Response: —, no ack data"}));
        QVERIFY(shown("insightBanner").isEmpty());
        QVERIFY(shown("bottleneck").isEmpty());
        QCOMPARE(boxText("roomChartBox"),
                 QStringLiteral("No page data yet — send some alerts to see charts here."));
        QCOMPARE(boxText("hourChartBox"), QStringLiteral("No hourly data yet."));
        QCOMPARE(boxText("trendChartBox"),
                 QStringLiteral("No trend data yet. Send alerts over multiple days to see the trend."));
        QCOMPARE(boxText("typeBox"), QStringLiteral("No alert type data yet."));
        // Unlike the four chart boxes above, which stay and show a message, the response section
        // disappears together with its heading.
        QVERIFY(!item("responseBox")->isVisible());
        QVERIFY(!ViewHarness::findText(window, QStringLiteral("Avg Response Time by Room")));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_empty"));
    }

    void aSectionThatCannotBeDrawnLeavesTheRestWorking() {
        Json summary = Json::parse(kFullSummary);
        // Two ways for a section to be unusable: one list is missing and the other, below, has a
        // day that is not written like 2025-03-07.
        summary.erase("by_hour");
        summary["daily_trend"] = Json::parse(R"([{"day": "March 7", "count": 2}])");
        server->route("GET /analytics/summary", 200, QByteArray::fromStdString(summary.dump()));
        openAnalytics();
        // "Not available" is kept apart from "No hourly data yet.", which stands for a list that
        // is there but empty.
        QCOMPARE(boxText("hourChartBox"), QStringLiteral("Not available"));
        QCOMPARE(boxText("trendChartBox"), QStringLiteral("Not available"));
        QCOMPARE(boxText("roomChartBox"), QString());
        QCOMPARE(labelsUnder("roomChart"), (QStringList{"O3", "Recep"}));
        // All four cards remain, so the Busiest Hour card does not need the `by_hour` list.
        QCOMPARE(cards().size(), 4);
    }

    void twelveRoomsMakeATallerChart() {
        Json summary = Json::parse(kEmptySummary);
        for (int i = 1; i <= 12; ++i)
            summary["pages_per_room"].push_back({{"name", "Operatory " + std::to_string(i)}, {"count", i}});
        server->route("GET /analytics/summary", 200, QByteArray::fromStdString(summary.dump()));
        openAnalytics();
        // 480 for twelve rooms is 40 each, yet two rooms get 180 and not 80, so the height is not
        // simply proportional to the rooms.
        QCOMPARE(item("roomChartBox")->height(), 480.0);
        QCOMPARE(labelsUnder("roomChart").first(), QStringLiteral("O1"));
        QCOMPARE(labelsUnder("roomChart").last(), QStringLiteral("O12"));
        // The last place, at 11.5 / 12 of the plot's width, shows that pointing still finds the
        // right room when the bars are many.
        pointAt(item("roomChart"), 11, 12);
        QTRY_COMPARE(tooltip("roomChart"), QStringLiteral("Operatory 12\n12 pages"));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_twelve_rooms"));
    }

    void errorsRetryAndRefresh() {
        server->route("GET /analytics/summary", 503, "busy");
        openAnalytics();
        QVERIFY(item("analyticsError")->isVisible());
        QCOMPARE(item("analyticsErrorText")->property("text").toString(),
                 QStringLiteral("Server returned 503"));
        QVERIFY(!item("analyticsExportButton")->isVisible()); // nothing to export yet
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_error"));

        // Retry: the loading view until the answer.
        server->route("GET /analytics/summary", 0, {}); // never answers
        ViewHarness::click(item("analyticsRetryButton"));
        // One request from opening and one from the retry. With no answer coming, the loading view
        // stays up for the checks and the screenshot.
        QTRY_COMPARE(loads(), 2);
        QTRY_VERIFY(item("analyticsLoading")->isVisible());
        QVERIFY(!item("analyticsRefreshButton")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_loading"));
        // No further request was sent while this one was still open.
        QCOMPARE(loads(), 2);
    }

    void aTimedReloadReplacesTheReportWithoutTheLoadingView() {
        // Set before the screen opens, so that the reload comes within the time the test waits.
        harness.time().timings.analyticsRefresh = std::chrono::milliseconds(300);
        openAnalytics();
        // The first load has already brought the full summary; this answer is for the timed one.
        server->route("GET /analytics/summary", 500, "oops");
        // The loading view never shows between the report and the error.
        bool loadingShown = false;
        // Looks at every change and remembers a single sighting, because a loading view that came
        // and went between two polls of the wait below would otherwise be missed.
        QMetaObject::Connection watch = connect(controller(), &AnalyticsController::changed, this, [&] {
            loadingShown = loadingShown || controller()->loading();
        });
        QTRY_VERIFY(item("analyticsError")->isVisible());
        disconnect(watch);
        QVERIFY(!loadingShown);
        QCOMPARE(item("analyticsErrorText")->property("text").toString(),
                 QStringLiteral("Server returned 500"));
        // The summary from before is still exported from behind the error.
        QVERIFY(item("analyticsExportButton")->isVisible());
        // The harness outlives this test, so the usual interval, read from a fresh Timings, is put
        // back for the next ones.
        harness.time().timings.analyticsRefresh = Timings{}.analyticsRefresh;
    }

    void exportFromTheSheet() {
        openAnalytics();
        ViewHarness::click(item("analyticsExportButton"));
        QTRY_VERIFY(sheetOpen());
        QVERIFY(item("exportCsvEntry")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_export_sheet"));

        ViewHarness::click(item("exportCsvEntry"));
        QTRY_COMPARE(sharer.shared.size(), 1);
        QCOMPARE(sharer.shared.first().mimeType, QStringLiteral("text/csv"));
        // The stamp in the name is a fixed moment because it comes from the harness's clock, not
        // from the system's.
        QVERIFY(sharer.shared.first().path.endsWith(
            QStringLiteral("/mendora_analytics_2026-03-02T09-00-00.csv")));
        QVERIFY(QFile::exists(sharer.shared.first().path));
        QTRY_VERIFY(!sheet()->property("visible").toBool());
        // The export lies outside any temporary folder of this test, so it is removed by hand.
        QFile::remove(sharer.shared.first().path);

        // The keyboard: Down to the PDF's line below, Enter.
        ViewHarness::click(item("analyticsExportButton"));
        QTRY_COMPARE(sheetOpen(), true);
        // The PDF entry has the focus as soon as the sheet opens, so Return alone exports the PDF.
        QVERIFY(item("exportPdfEntry")->hasActiveFocus());
        // A text in `answer` is the sharer's reason for refusing, and it comes back in the notice
        // after "PDF export failed: ".
        sharer.answer = QStringLiteral("no share target");
        QTest::keyClick(window, Qt::Key_Return);
        // The refused export is counted too: the sharer records what it was handed whatever it
        // answers.
        QTRY_COMPARE(sharer.shared.size(), 2);
        QCOMPARE(sharer.shared.last().mimeType, QStringLiteral("application/pdf"));
        QTRY_VERIFY(item("exportNotice")->isVisible());
        QCOMPARE(item("exportNotice")->property("text").toString(),
                 QStringLiteral("PDF export failed: no share target"));
        QTRY_VERIFY(!sheet()->property("visible").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("analytics_export_failed"));
        QFile::remove(sharer.shared.last().path);

        // Save a copy where the user chooses.
        QTemporaryDir dir;
        // `answer` still holds the refusal from above, yet this export succeeds, because a saved
        // copy does not go through sharing.
        sharer.chosenPath = dir.filePath(QStringLiteral("report.csv"));
        ViewHarness::click(item("analyticsExportButton"));
        QTRY_COMPARE(sheetOpen(), true);
        // Two steps down from the PDF entry, where the focus starts.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QVERIFY(item("saveCopyEntry")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(sharer.asked.size(), 1);
        QTRY_VERIFY(QFile::exists(sharer.chosenPath));
        QTRY_COMPARE(item("exportNotice")->property("text").toString(),
                     QStringLiteral("Saved ") + sharer.chosenPath);
        QTRY_VERIFY(!sheet()->property("visible").toBool());

        // Dismissed: nothing exported.
        ViewHarness::click(item("analyticsExportButton"));
        QTRY_COMPARE(sheetOpen(), true);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet()->property("visible").toBool());
        // Both counts are as they were before the sheet was opened, and the Escape closed only the
        // sheet, not the screen.
        QCOMPARE(sharer.shared.size(), 2);
        QCOMPARE(sharer.asked.size(), 1);
        QVERIFY(item("analyticsScreen"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in this source file
// and not in a header.
MENDORA_TEST_MAIN(AnalyticsViewTest)
#include "AnalyticsViewTest.moc"
