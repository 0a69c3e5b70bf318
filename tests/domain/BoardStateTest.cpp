/*
 * Checks how BoardState keeps page alerts and snooze timers. Each slot builds a board of its own,
 * so nothing carries over from one to the next. Alerts are shared pointers, so a change made
 * through the log shows in the active pages; timers are unique pointers handed over to the board,
 * and the last slot runs the event loop to count which of them still fire.
 */
#include "domain/BoardState.h"

#include "TestEnv.h"

class BoardStateTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void alertLogKeepsTheNewest200() {
        BoardState board;
        // One entry more than the limit of 200. The size is checked after each insert, so a log
        // that trims late would fail too.
        for (int i = 1; i <= 201; ++i) {
            auto page = std::make_shared<PageAlert>();
            page->pageId = i;
            board.logAlert(page);
            QVERIFY(board.alertLog().size() <= BoardState::kAlertLogLimit);
        }
        QCOMPARE(board.alertLog().size(), 200);
        QCOMPARE(board.alertLog().front()->pageId, 201); // newest first
        QCOMPARE(board.alertLog().back()->pageId, 2);    // the first one was pushed out
    }

    void activePagesAreSharedWithTheLog() {
        BoardState board;
        auto first = std::make_shared<PageAlert>(PageAlert{7, "Op 1", "Doctor Needed", Qt::red, {}, false});
        auto other =
            std::make_shared<PageAlert>(PageAlert{8, "Op 2", "Hygienist Needed", Qt::blue, {}, false});
        board.setActivePage(1, first);
        board.setActivePage(2, other);
        board.logAlert(first);
        board.alertLog().front()->acknowledged = true;
        QVERIFY(board.activePage(1)->acknowledged); // the same object in both places

        auto newer = std::make_shared<PageAlert>(PageAlert{9, "Op 1", "Emergency", Qt::red, {}, false});
        board.setActivePage(1, newer); // replaces in place: room 1 stays first
        QCOMPARE(board.activePages().size(), 2);
        QCOMPARE(board.activePages().front().first, 1);
        QCOMPARE(board.activePages().front().second->pageId, 9);
        // Removing hands back the alert that was active; a second call for the same room finds
        // nothing and returns null.
        QCOMPARE(board.removeActivePage(1)->pageId, 9);
        QVERIFY(!board.activePage(1));
        QCOMPARE(board.removeActivePage(1), nullptr);
    }

    void snoozeTimersStopWhenReplacedOrCancelled() {
        BoardState board;
        int fired = 0;
        // A zero timeout fires only when the event loop runs, so the set and cancel calls up to
        // the first QTRY macro all come before any timeout.
        auto makeTimer = [&fired] {
            auto timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [&fired] { ++fired; });
            timer->start(0);
            return timer;
        };
        board.setSnoozeTimer(5, makeTimer());
        board.setSnoozeTimer(5, makeTimer()); // the first one is gone
        board.setSnoozeTimer(6, makeTimer());
        board.cancelSnoozeTimer(6);
        QVERIFY(board.hasSnoozeTimer(5));
        QVERIFY(!board.hasSnoozeTimer(6));
        // Three timers were started, but only the second one for key 5 is left to raise the count.
        QTRY_COMPARE(fired, 1);
        board.setSnoozeTimer(7, makeTimer());
        board.cancelAllSnoozeTimers();
        // A control timer started after it: once it has fired, the cancelled one would have too.
        bool control = false;
        QTimer::singleShot(0, [&control] { control = true; });
        QTRY_VERIFY(control);
        QCOMPARE(fired, 1);
    }
};

MENDORA_TEST_MAIN(BoardStateTest)
#include "BoardStateTest.moc"
