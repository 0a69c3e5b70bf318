/*
 * Checks the actions a user takes on the board: what each sends to the server, what it changes
 * locally and what it tells the user. BoardActions works on a shared BoardState, reports through
 * the snack and boardChanged signals, and reaches toasts and sound through the dashboard hooks,
 * all of which are recorded here. Acknowledging and snoozing change the board at once and let the
 * request follow, while sending a page leaves it untouched. The deadlines are cut to fractions of
 * a second, so a route with status 0, which never answers, quickly becomes a timeout.
 */
#include "board/BoardActions.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "app/Timings.h"
#include "theme/ThemeService.h"

using namespace std::chrono_literals;

namespace {
// Records the calls that would hide toasts, play tones and speak.
struct Hooks : DashboardHooks {
    QList<qint64> hiddenToasts;
    QStringList tones, spoken;
    void hideToastForPage(qint64 pageId) override { hiddenToasts << pageId; }
    // Runs the speech callback at once in place of waiting for a tone to end, so both records are
    // filled by the time it returns.
    void playAlertThenSpeak(const QString &type, std::function<void()> speak) override {
        tones << type;
        speak();
    }
    void _speakPage(const QString &room, const QString &type) override {
        spoken << type + QStringLiteral(", ") + room;
    }
};

// One message as the snack signal delivers it, kept so that text, colour and duration can be
// checked later.
struct Snack {
    QString text;
    QColor color;
    int ms;
};
} // namespace

class BoardActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<BoardState> board;
    Hooks hooks;
    // Works on the board and hooks above and so must be destroyed before the board.
    std::unique_ptr<BoardActions> actions;
    QList<Snack> snacks;
    // The alert active in room 3. The same object is also in the alert log, so a change to its
    // acknowledged flag is seen in both places.
    PageAlertPtr page;

    // Returns a copy of the room as it is on the board now, or the noRoom value for an unknown id.
    Room room(qint64 id) const {
        for (const Room &r : board->rooms)
            if (r.id == id)
                return r;
        return Room::noRoom();
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Set again for each test, because one of them lengthens the snooze.
        Timings::current().actionDeadline = 300ms;
        Timings::current().snoozeLength = 150ms;
        server = std::make_unique<FakeHttpServer>();
        board = std::make_unique<BoardState>();
        hooks = Hooks();
        board->rooms = Room::listFromJson(Json::parse(R"([{"id":1,"name":"Op 1"},{"id":3,"name":"Op 3"}])"));
        page =
            std::make_shared<PageAlert>(PageAlert{77, "Op 3", "Doctor Needed", Qt::red, QDateTime(), false});
        // The page is put on the board and into the log before the actions exist, as if it had
        // arrived earlier.
        board->setActivePage(3, page);
        board->logAlert(page);
        actions = std::make_unique<BoardActions>(server->baseUrl(), *board, hooks);
        snacks.clear();
        connect(actions.get(), &BoardActions::snack, this,
                [this](const QString &text, const QColor &color, int ms) {
                    snacks << Snack{text, color, ms};
                });
    }
    // Reverse order of creation: the actions use the board and the server, so they go first.
    void cleanup() {
        actions.reset();
        board.reset();
        server.reset();
    }

    // An empty snack text means that no message is expected. Refusals name the status, while a
    // missing answer is worded as a connection problem.
    void sendPage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("accepted") << 200 << "";
        QTest::newRow("refused 403") << 403 << "Page not accepted (403) — try again";
        QTest::newRow("server error") << 500 << "Page not accepted (500) — try again";
        QTest::newRow("no answer") << 0 << "Couldn't send page — check your connection";
    }
    void sendPage() {
        QFETCH(int, status);
        QFETCH(QString, snack);
        server->route("POST /pages", status, "{}");
        actions->_sendPage(room(1), ButtonType{10, "Doctor Needed", Qt::red});
        QTRY_COMPARE(server->requestsTo("POST /pages").size(), 1);
        const auto request = server->requestsTo("POST /pages").front();
        // Compared byte for byte, so the names of the members and their order are fixed.
        QCOMPARE(request.body, QByteArray(R"({"room_id":1,"button_type_id":10})"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        if (snack.isEmpty()) {
            // An absent message cannot be waited for, so a late one gets 50 ms to appear before
            // the list is checked.
            QTest::qWait(50);
            QVERIFY(snacks.isEmpty());
        } else {
            QTRY_COMPARE(snacks.size(), 1);
            QCOMPARE(snacks[0].text, snack);
            QCOMPARE(snacks[0].color, AppTheme::danger());
        }
        QCOMPARE(board->activePages().size(), 1); // the board changes only through the server's event
        QVERIFY(!board->activePage(1));
    }

    // The undone column tells whether the local change has to be taken back; roomGone removes the
    // room before the answer arrives.
    void acknowledge_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("roomGone");
        QTest::addColumn<bool>("undone");
        QTest::newRow("accepted") << 200 << false << false;
        QTest::newRow("refused") << 409 << false << true;
        QTest::newRow("server down, too slow") << 0 << false << true;
        QTest::newRow("refused, room left the board") << 500 << true << true;
    }
    void acknowledge() {
        QFETCH(int, status);
        QFETCH(bool, roomGone);
        QFETCH(bool, undone);
        server->route("POST /pages/77/acknowledge", status, "{}");
        // The last room is number 3, the one the page belongs to. The page itself is still active
        // at this point.
        if (roomGone)
            board->rooms.removeLast();
        // Connected before the call because the first redraw is sent inside it.
        QSignalSpy redraws(actions.get(), &BoardActions::boardChanged);
        actions->_acknowledge(page);
        // At once: off the board, acknowledged in the log, the toast for it hidden.
        QVERIFY(!board->activePage(3));
        QVERIFY(board->alertLog().front()->acknowledged);
        QCOMPARE(hooks.hiddenToasts, QList<qint64>{77});
        QCOMPARE(redraws.count(), 1);
        QTRY_COMPARE(server->requestsTo("POST /pages/77/acknowledge").size(), 1);
        // The page is identified by the path alone.
        QVERIFY(server->requestsTo("POST /pages/77/acknowledge").front().body.isEmpty());
        if (undone) {
            QTRY_COMPARE_WITH_TIMEOUT(snacks.size(), 1, 3000);
            QCOMPARE(snacks[0].text, QStringLiteral("Couldn't clear — check connection and try again"));
            // The same page object returns to the board only if its room still exists; a page for
            // a missing room would have no card to show it.
            QCOMPARE(board->activePage(3) == page, !roomGone);
            // The log entry is reset in either case, since the server did not accept the
            // acknowledgement.
            QVERIFY(!board->alertLog().front()->acknowledged);
            // One redraw for removing the page and a second for taking that back.
            QCOMPARE(redraws.count(), 2);
        } else {
            QTest::qWait(50);
            QVERIFY(snacks.isEmpty());
            QVERIFY(!board->activePage(3));
        }
    }

    void broadcast() {
        server->route("POST /pages/broadcast-all", 500, "{}");
        actions->_broadcastToAll(ButtonType{11, "Emergency", Qt::red});
        QTRY_COMPARE(server->requestsTo("POST /pages/broadcast-all").size(), 1);
        QCOMPARE(server->requestsTo("POST /pages/broadcast-all").front().body,
                 QByteArray(R"({"button_type_id":11})"));
        QTest::qWait(50);
        QVERIFY(snacks.isEmpty()); // the status is not examined
        // With no answer the request ends in a timeout, and that is reported, unlike the refusal
        // above.
        server->route("POST /pages/broadcast-all", 0, {});
        actions->_broadcastToAll(ButtonType{11, "Emergency", Qt::red});
        QTRY_COMPARE(snacks.size(), 1);
        // Only the start is compared; the rest of the text describes the timeout.
        QVERIFY(snacks[0].text.startsWith(QStringLiteral("Broadcast failed: Timed out")));
    }

    void snoozeHoldsTheAlertAndSoundsItAgain() {
        server->route("POST /rooms/3/snooze", 0, {}); // never answers: no matter
        QSignalSpy redraws(actions.get(), &BoardActions::boardChanged);
        actions->_snoozeAlert(room(3), page);
        // Snoozing does not take the page off the board. It starts a countdown for the room and a
        // timer for the page, stored under the room's id 3 and the page's id 77.
        QCOMPARE(board->activePage(3), page);
        QVERIFY(board->snoozeTimes.contains(3));
        QVERIFY(board->hasSnoozeTimer(77));
        QCOMPARE(snacks.size(), 1);
        // The message and the request both say 5 minutes although the timer here runs for 150 ms:
        // they do not follow the configured length.
        QCOMPARE(snacks[0].text, QStringLiteral("Op 3 snoozed for 5 min — alert stays visible"));
        QCOMPARE(snacks[0].color, QColor::fromRgba(0xFFEF6C00));
        QCOMPARE(snacks[0].ms, 2000);
        QTRY_COMPARE(server->requestsTo("POST /rooms/3/snooze").size(), 1);
        QCOMPARE(server->requestsTo("POST /rooms/3/snooze").front().body, QByteArray(R"({"minutes":5})"));
        // The snooze runs out: countdown gone, the page sounds and is spoken again.
        QTRY_COMPARE(hooks.tones, QStringList{"Doctor Needed"});
        QCOMPARE(hooks.spoken, QStringList{"Doctor Needed, Op 3"});
        // Both entries are removed when the timer fires, so the same page can be snoozed again.
        QVERIFY(!board->snoozeTimes.contains(3));
        QVERIFY(!board->hasSnoozeTimer(77));
        QCOMPARE(board->activePage(3), page);
    }

    void anAcknowledgedSnoozeStaysQuiet() {
        actions->_snoozeAlert(room(3), page);
        board->removeActivePage(3);   // the ACK event took it off the board...
        board->cancelSnoozeTimer(77); // ...and stopped its timer
        // Twice the snooze length, so a timer that was still running would have sounded by now.
        QTest::qWait(300);
        QVERIFY(hooks.tones.isEmpty());
    }

    void snoozingTwiceRestartsTheTimer() {
        // Long enough to measure how much time is left; the usual 150 ms would be over too soon.
        Timings::current().snoozeLength = 2s;
        actions->_snoozeAlert(room(3), page);
        const QTimer *first = board->snoozeTimer(77);
        // Waits until at least 500 ms have passed. A timer that merely kept running could then not
        // show more than 1700 ms after the second press.
        QTRY_VERIFY(first->remainingTime() < 1500);
        actions->_snoozeAlert(room(3), page);
        const QTimer *second = board->snoozeTimer(77);
        // The second press replaces the timer instead of adding one, so the page will sound once.
        QVERIFY(second != first);
        QVERIFY(second->remainingTime() > 1700); // a fresh 2 s from the second press
        // The countdown is stored by room, so the second press overwrites the first entry.
        QCOMPARE(board->snoozeTimes.size(), 1);
    }

    // The enum value travels as lower-case text with underscores. A refusal stays silent, but a
    // timeout is reported.
    void statusIsSentAsItsWireText() {
        server->route("PUT /rooms/1/status", 500, "{}");
        actions->_updateRoomStatus(room(1), RoomStatus::readyForDoctor);
        QTRY_COMPARE(server->requestsTo("PUT /rooms/1/status").size(), 1);
        QCOMPARE(server->requestsTo("PUT /rooms/1/status").front().body,
                 QByteArray(R"({"status":"ready_for_doctor"})"));
        QTest::qWait(50);
        QVERIFY(snacks.isEmpty());
        server->route("PUT /rooms/1/status", 0, {});
        actions->_updateRoomStatus(room(1), RoomStatus::checkout);
        QTRY_COMPARE(snacks.size(), 1);
        QVERIFY(snacks[0].text.startsWith(QStringLiteral("Failed to update status: Timed out")));
    }

    // Each row gives a note and the exact request target it must produce. A note may hold
    // characters that would otherwise end or split the query, such as "#" and "&".
    void notesTravelExactlyInTheQuery_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "Back at 3" << QByteArray("/rooms/3/note?note=Back%20at%203");
        // A plus sign has to become %2B, because many readers of a query take a bare "+" for a
        // space; the space itself is sent as %20.
        QTest::newRow("reserved characters")
            << "a&b#c?d=e+f/g%" << QByteArray("/rooms/3/note?note=a%26b%23c%3Fd%3De%2Bf%2Fg%25");
        QTest::newRow("line break") << "line 1\nline 2"
                                    << QByteArray("/rooms/3/note?note=line%201%0Aline%202");
        QTest::newRow("left alone") << "-_.!~*'()" << QByteArray("/rooms/3/note?note=-_.!~*'()");
        // The text is encoded as UTF-8 first: the single letter "ä" is the two bytes C3 A4 and so
        // becomes %C3%A4.
        QTest::newRow("not ASCII") << "Zahnärztin" << QByteArray("/rooms/3/note?note=Zahn%C3%A4rztin");
        // The parameter is sent even with nothing in it, so an empty note is still a request to
        // the server and is not skipped.
        QTest::newRow("empty") << "" << QByteArray("/rooms/3/note?note=");
    }
    void notesTravelExactlyInTheQuery() {
        QFETCH(QString, note);
        QFETCH(QByteArray, target);
        server->answerWith(500, "{}");
        actions->_saveRoomNote(room(3), note);
        QTRY_COMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().front().method, QByteArray("PUT"));
        // Compared in its raw form, since a decoded address would hide differences in the
        // encoding.
        QCOMPARE(server->requests().front().target, target);
        QVERIFY(server->requests().front().body.isEmpty());
        QTest::qWait(50);
        QVERIFY(snacks.isEmpty()); // the outcome is never shown
    }

    void nothingIsShownOnceTheDashboardHasGone() {
        server->route("POST /pages", 500, "{}");
        actions->_sendPage(room(1), ButtonType{10, "Doctor Needed", Qt::red});
        // Destroyed before the event loop has run, so the refusal arrives when there is no object
        // left to report it.
        actions.reset();
        QTRY_COMPARE(server->requestsTo("POST /pages").size(), 1); // the request still goes out
        QTest::qWait(50);
        QVERIFY(snacks.isEmpty());
    }
};

MENDORA_TEST_MAIN(BoardActionsTest)
#include "BoardActionsTest.moc"
