#include "FakeHttpServer.h"
#include "HistoryFixtures.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "history/HistoryController.h"
#include "ui/ThemeService.h"

/// Page History through the window: opened from the dashboard's title bar, searched by typing,
/// cleared, reloaded by pulling the list down and by F5.
class HistoryViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Held by pointer so that it can be replaced for each test, which also resets the recorded
    // requests.
    std::unique_ptr<FakeHttpServer> server;

    // Valid only while the history screen is open, since the screen item is used without a null
    // check.
    HistoryController *controller() { return item("historyScreen")->findChild<HistoryController *>(); }
    // The number of rows the list has, after the search is applied, whether or not they are
    // scrolled into view.
    int shown() { return item("historyList")->property("count").toInt(); }
    qsizetype loads() { return server->requestsTo("GET /pages").size(); }

    // Returns after the first load has ended and a frame has been drawn, so callers can read cards
    // and press keys at once. It would never get there with a server that does not answer.
    void openHistory() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("pageHistoryButton"));
        QTRY_VERIFY(item("historyScreen") && item("historyScreen")->isVisible());
        QTRY_VERIFY(!controller()->loading());
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    // Clicks first because typed keys go to the window's focused item. Text already in the field
    // is kept.
    void search(const QString &text) {
        ViewHarness::click(item("historySearch"));
        ViewHarness::typeText(window, text);
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /pages", 200, kFourPages);
    }
    // The window is deleted before the server it talks to.
    void cleanup() {
        delete window;
        window = nullptr;
        server.reset();
    }

    void listNewestFirstWithTheirColoursAndAcks() {
        openHistory();
        QCOMPARE(shown(), 4);
        QStringList rooms, subtitles, times;
        QList<bool> acks;
        // Cards are collected in the order the item walk returns them, and that order is compared
        // below with the expected order of the list.
        for (QQuickItem *card : ViewHarness::allItems(window)) {
            if (card->objectName() != u"historyCard" || !card->isVisible())
                continue;
            rooms << card->property("room").toString();
            subtitles << card->property("subtitle").toString();
            acks << card->findChild<QQuickItem *>(QStringLiteral("ackBadge"))->isVisible();
            const auto *line = card->findChild<QQuickItem *>(QStringLiteral("historyTimes"));
            // A hidden line counts as empty text, so entries without response times can be
            // compared in the same list.
            times << (line->isVisible() ? line->property("text").toString() : QString());
        }
        // How long to "On my way" and to the clear, where the server says.
        QCOMPARE(times, (QStringList{
                            "On my way after 1:02:05", "On my way after 0:12 · cleared after 3:15", {}, {}}));
        // Op 2 from 11:42 stands before Op 1 from 9:07, although the server sent them the other
        // way round.
        QCOMPARE(rooms, (QStringList{"Op 2", "Op 1", "Lab", "Front Desk"}));
        QCOMPARE(subtitles.first(), QStringLiteral("Patient Ready  |  Mar 5 11:42 AM"));
        QCOMPARE(subtitles.at(2), QStringLiteral("Hygiene Stop  |  Mar 4 4:20 PM"));
        // Op 2 and Lab come without an acknowledged member, which reads as false and hides the
        // badge.
        QCOMPARE(acks, (QList<bool>{false, true, false, true}));
        ViewHarness::saveScreenshot(window, QStringLiteral("history_list"));
    }

    // A page the room's newer page took the place of says so, to the eye and to a screen reader,
    // and is not said to have been cleared.
    void aReplacedPageSaysReplaced() {
        server->route("GET /pages", 200, kReplacedPages);
        openHistory();
        QCOMPARE(shown(), 2);
        QList<QQuickItem *> cards;
        for (QQuickItem *card : ViewHarness::allItems(window))
            if (card->objectName() == u"historyCard" && card->isVisible())
                cards << card;
        QCOMPARE(cards.size(), 2);
        const auto badge = [](QQuickItem *card, const char *name) {
            return card->findChild<QQuickItem *>(QString::fromLatin1(name))->isVisible();
        };
        const auto times = [](QQuickItem *card) {
            return card->findChild<QQuickItem *>(QStringLiteral("historyTimes"))->property("text").toString();
        };
        QQuickItem *newer = cards[0], *replaced = cards[1];
        QVERIFY(badge(newer, "ackBadge"));
        QVERIFY(!badge(newer, "replacedBadge"));
        QCOMPARE(times(newer), QStringLiteral("Cleared after 11:00"));
        QVERIFY(badge(replaced, "replacedBadge"));
        QVERIFY(!badge(replaced, "ackBadge"));
        QVERIFY(ViewHarness::findText(window, QStringLiteral("REPLACED")));
        QCOMPARE(times(replaced), QStringLiteral("On my way after 0:30 · replaced after 12:00"));

        // What a screen reader reads of each card.
        QAccessibleInterface *said = ViewHarness::accessible(replaced);
        QVERIFY(said);
        QCOMPARE(said->text(QAccessible::Name), QStringLiteral("X-Ray"));
        QCOMPARE(
            said->text(QAccessible::Description),
            QStringLiteral("Doctor Needed  |  Mar 5 9:00 AM, On my way after 0:30 · replaced after 12:00"));
        QVERIFY(
            !said->text(QAccessible::Description).contains(QLatin1String("cleared"), Qt::CaseInsensitive));
        QCOMPARE(ViewHarness::accessible(newer)->text(QAccessible::Description),
                 QStringLiteral("Doctor Needed  |  Mar 5 9:12 AM, acknowledged, Cleared after 11:00"));
        QCOMPARE(ViewHarness::unreadTexts(window), QStringList());
        ViewHarness::saveScreenshot(window, QStringLiteral("history_replaced"));
    }

    void searchTypedClearedAndNoResults() {
        openHistory();
        search(QStringLiteral("op"));
        QTRY_COMPARE(shown(), 3); // "Op 1", "Op 2" and the "Hygiene Stop" of the lab
        QCOMPARE(controller()->query(), QStringLiteral("op"));
        // Added to the text already typed, so the query becomes opx "1". The quotes in it appear
        // unchanged inside the message's own quotes.
        ViewHarness::typeText(window, QStringLiteral("x \"1\""));
        QTRY_VERIFY(item("historyEmpty")->isVisible());
        QCOMPARE(item("historyEmpty")->property("text").toString(),
                 QStringLiteral("No results for \"opx \"1\"\""));
        QVERIFY(!item("historyList")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("history_no_results"));

        ViewHarness::click(item("historySearchClear"));
        QTRY_COMPARE(shown(), 4);
        QCOMPARE(item("historySearch")->property("text").toString(), QString());
        QVERIFY(!item("historySearchClear")->isVisible());
        // Clearing puts the cursor back into the field, so the next search can be typed without
        // another click.
        QVERIFY(item("historySearch")->hasActiveFocus());
    }

    void pullingTheListOrF5Reloads() {
        openHistory();
        // Opening the screen has already caused one load; the later counts build on it.
        QCOMPARE(loads(), 1);
        // A different answer makes the reload visible: the list can drop from four rows to one
        // only by reading this one.
        server->route("GET /pages", 200, R"([{"room": "Op 9", "type": "Doctor Needed"}])");
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_COMPARE(shown(), 1);
        QCOMPARE(loads(), 2);

        // Pulled down past the mark and let go.
        server->route("GET /pages", 200, kFourPages);
        QQuickItem *list = item("historyList");
        // The press starts in the middle of the list, 40 pixels below its top, in scene
        // coordinates as the window's mouse events need them.
        const QPoint from = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // Twelve moves of 20 pixels, 16 ms apart, drag 240 pixels in all. A single jump would not
        // look like a finger or hand pulling.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(window, from + QPoint(0, step * 20), 16);
        // Checked while the button is still down; the reload itself is expected after the release.
        QTRY_VERIFY(item("historyPullIndicator")->isVisible());
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, 240), 16);
        QTRY_COMPARE(shown(), 4);
        QCOMPARE(loads(), 3);
    }

    // A reload drops the filter but not the text in the field. Here "lab" leaves one row, F5
    // brings back all four, and the next typed character applies the search again with the whole
    // text.
    void aReloadShowsEverythingUntilTheSearchChanges() {
        openHistory();
        search(QStringLiteral("lab"));
        QTRY_COMPARE(shown(), 1);
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_COMPARE(loads(), 2);
        QTRY_COMPARE(shown(), 4);
        QCOMPARE(item("historySearch")->property("text").toString(), QStringLiteral("lab"));
        ViewHarness::typeText(window, QStringLiteral(" "));
        QTRY_VERIFY(item("historyEmpty")->isVisible()); // "lab " matches nothing
    }

    void nothingYetAndNothingToPull() {
        // A null list is a valid answer with no entries, not a failed load.
        server->route("GET /pages", 200, R"({"pages": null})");
        openHistory();
        QVERIFY(item("historyEmpty")->isVisible());
        QCOMPARE(item("historyEmpty")->property("text").toString(), QStringLiteral("No pages yet"));
        ViewHarness::saveScreenshot(window, QStringLiteral("history_empty"));
        QTest::keyClick(window, Qt::Key_F5); // a reload starts at once, or not at all
        QVERIFY(!controller()->loading());
        QCOMPARE(loads(), 1);
    }

    void theSpinnerWhileTheServerThinks() {
        server->route("GET /pages", 0, {}); // never answers
        // Opened by hand because openHistory waits for the load to end, which does not happen
        // here.
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("pageHistoryButton"));
        QTRY_VERIFY(item("historyScreen") && item("historySpinner")->isVisible());
        // While loading, neither the list nor the empty message may show, so a slow answer is not
        // mistaken for an empty history.
        QVERIFY(!item("historyList")->isVisible());
        QVERIFY(!item("historyEmpty")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("history_loading"));
    }

    void backAndEscapeReturnToTheDashboard() {
        openHistory();
        ViewHarness::click(item("backButton"));
        QTRY_VERIFY(!item("historyScreen"));
        QVERIFY(item("dashboardScreen")->isVisible());
        ViewHarness::click(item("pageHistoryButton"));
        QTRY_VERIFY(item("historyScreen") && item("historyScreen")->isVisible());
        // Escape is pressed with the cursor in the search field, which must not keep the key from
        // closing the screen.
        QTRY_VERIFY(item("historySearch")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("historyScreen"));
    }

    // Tab reaches the list from the search field, and the arrow keys walk it, the page framed.
    void theKeyboardWalksThePages() {
        openHistory();
        QTRY_VERIFY(item("historySearch")->hasActiveFocus());
        for (int i = 0; i < 4 && !item("historyList")->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item("historyList")->hasActiveFocus());
        const auto framed = [this] {
            QStringList rooms;
            for (QQuickItem *frame : ViewHarness::allVisible(window, QStringLiteral("historyFocusFrame")))
                rooms << frame->parentItem()->property("room").toString();
            return rooms;
        };
        QCOMPARE(framed(), QStringList{QStringLiteral("Op 2")});
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(framed(), QStringList{QStringLiteral("Lab")});
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE(framed(), QStringList{QStringLiteral("Op 1")});
        ViewHarness::saveScreenshot(window, QStringLiteral("history_keyboard"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("historyScreen"));
    }

    void everyControlIsNamed() {
        openHistory();
        // Comparing with an empty list makes a failure print the first differing name.
        QCOMPARE(ViewHarness::unnamedControls(window), QStringList());
        QCOMPARE(ViewHarness::accessible(item("historySearch"))->text(QAccessible::Name),
                 QStringLiteral("Search by room or alert type"));
    }
};

MENDORA_TEST_MAIN(HistoryViewTest)
#include "HistoryViewTest.moc"
