/*
 * Exercises the toast state that the board shows for a new page or chat message. The first tests
 * drive a bare AlertToasts with shortened display times and read its timers directly. The later
 * ones go through a DashboardController pointed at an address where nobody answers, so what they
 * see is the controller's own local change. Those fill the board by hand before pressing a toast
 * button or acknowledging a room.
 */
#include "board/AlertToasts.h"

#include "TestEnv.h"
#include "board/DashboardController.h"
#include "core/Timings.h"

using namespace std::chrono_literals;

namespace {
// The room is given by name only, so a test pairs a page with its room by passing the same name to
// room().
PageAlertPtr page(qint64 id, const QString &room) {
    auto p = std::make_shared<PageAlert>();
    p->pageId = id;
    p->room = room;
    p->type = QStringLiteral("Doctor");
    p->color = QColor(0xE5, 0x39, 0x35);
    p->timestamp = QDateTime::currentDateTime();
    return p;
}
Room room(qint64 id, const QString &name) {
    Room r;
    r.id = id;
    r.name = name;
    return r;
}
} // namespace

class AlertToastsTest : public QObject {
    Q_OBJECT
    TimeContext time;

  private Q_SLOTS:
    // Runs once, before all tests. The first test's 300 ms checks depend on the 400 ms set here.
    void initTestCase() {
        time.timings.alertToast = 400ms;
        time.timings.chatToast = 300ms;
    }

    void aNewerPageTakesTheSlotAndRestartsItsTime() {
        AlertToasts toasts(time);
        toasts.showToast(room(1, QStringLiteral("Op 1")), page(10, QStringLiteral("Op 1")));
        QTRY_VERIFY(toasts.alertTimer().remainingTime() < 300); // some of the first page's time has gone
        toasts.showToast(room(2, QStringLiteral("Front Desk")), page(11, QStringLiteral("Front Desk")));
        QVERIFY(toasts.alertVisible());
        QCOMPARE(toasts.alertRoomName(), QStringLiteral("Front Desk"));
        QCOMPARE(toasts.alertRoomIcon(), QStringLiteral("desk"));
        // Had the timer merely kept running, it would still be under 300, since the wait above let
        // at least 100 of the 400 ms pass.
        QVERIFY(toasts.alertTimer().remainingTime() > 300); // counted from the second page
        QTRY_VERIFY(!toasts.alertVisible());
        QCOMPARE(toasts.alertPage()->pageId, 11); // hidden, still stored
    }

    void hidingForAPageHidesOnlyThatPage() {
        AlertToasts toasts(time);
        toasts.showToast(room(1, QStringLiteral("Op 1")), page(10, QStringLiteral("Op 1")));
        toasts.hideToastForPage(99);
        QVERIFY(toasts.alertVisible());
        toasts.hideToastForPage(10);
        QVERIFY(!toasts.alertVisible());
        QVERIFY(!toasts.alertTimer().isActive());
    }

    // After close() both kinds of toast are refused: no signal, no new sender, no timer started.
    void chatToastShowsForItsTimeAndNotAfterClosing() {
        AlertToasts toasts(time);
        QSignalSpy changed(&toasts, &AlertToasts::chatChanged);
        toasts.showChatToast(QStringLiteral("Dr. Patel"), QStringLiteral("Running 5 minutes late"));
        QVERIFY(toasts.chatVisible());
        QCOMPARE(toasts.chatTimer().interval(), 300);
        QTRY_VERIFY(!toasts.chatVisible());

        toasts.showChatToast(QStringLiteral("Maria"), QStringLiteral("Lunch?"));
        toasts.close();
        QVERIFY(!toasts.chatTimer().isActive());
        // Counted after close(), so a signal from closing itself would not upset the comparison
        // below.
        const int seen = int(changed.size());
        toasts.showChatToast(QStringLiteral("Tom"), QStringLiteral("Hello"));
        toasts.showToast(room(1, QStringLiteral("Op 1")), page(10, QStringLiteral("Op 1")));
        QCOMPARE(changed.size(), seen);
        QCOMPARE(toasts.chatSender(), QStringLiteral("Maria"));
        QVERIFY(!toasts.alertTimer().isActive());
    }

    void toastButtonsHideTheToastBeforeTheServerAnswers_data() {
        QTest::addColumn<bool>("snooze");
        QTest::newRow("Snooze 5m") << true;
        QTest::newRow("Clear") << false;
    }
    // The checks follow the button call with no wait between, so they hold only if the change is
    // made before any answer.
    void toastButtonsHideTheToastBeforeTheServerAnswers() {
        QFETCH(bool, snooze);
        DashboardController d;
        d.setServerUrl(QStringLiteral("http://127.0.0.1:1")); // nobody answers there
        d.open();
        const Room op1 = room(1, QStringLiteral("Op 1"));
        const PageAlertPtr p = page(10, QStringLiteral("Op 1"));
        d.board().rooms = {op1};
        d.board().setActivePage(1, p);
        d.board().logAlert(p);
        d.toasts()->showToast(op1, p);
        if (snooze)
            d.snoozeFromToast();
        else
            d.clearFromToast();
        QVERIFY(!d.toasts()->alertVisible());
        // The snooze is recorded under the room's id, 1, not the page's, 10. Clear instead takes
        // the page off the room.
        if (snooze)
            QVERIFY(d.board().snoozeTimes.contains(1));
        else
            QVERIFY(!d.board().activePage(1));
    }

    // Page 11 in room 2 goes first and must leave the toast for page 10 alone; only acknowledging
    // everything reaches that one.
    void acknowledgingHidesTheToastShowingThatPage() {
        DashboardController d;
        d.setServerUrl(QStringLiteral("http://127.0.0.1:1"));
        d.open();
        const PageAlertPtr p = page(10, QStringLiteral("Op 1"));
        d.board().rooms = {room(1, QStringLiteral("Op 1")), room(2, QStringLiteral("Op 2"))};
        d.board().setActivePage(1, p);
        d.board().setActivePage(2, page(11, QStringLiteral("Op 2")));
        d.toasts()->showToast(d.board().rooms[0], p);
        d.acknowledgeRoom(2);
        QVERIFY(d.toasts()->alertVisible());
        QCOMPARE(d.summary()->tickerText(), QStringLiteral("Op 1: Doctor"));
        d.acknowledgeAll();
        QVERIFY(!d.toasts()->alertVisible());
        QVERIFY(d.board().activePages().isEmpty());
        QCOMPARE(d.summary()->tickerText(), QString());
    }
};

MENDORA_TEST_MAIN(AlertToastsTest)
#include "AlertToastsTest.moc"
