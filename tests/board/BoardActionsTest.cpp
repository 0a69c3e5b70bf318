/*
 * Runs the dashboard's user actions against a local fake server and checks three things: the
 * request that arrives, the change to the board, and the snack or other effect that follows. Each
 * test starts with page 77 waiting in room 3, also logged and shown as a toast. Effects emitted by
 * the actions are recorded through the runner, while snacks are collected by a connection made in
 * init(). Some tests also feed live channel frames into the same board, to see how server events
 * and pending actions mix. A route with status 0 stands for a server that never answers, so the
 * request ends at the action deadline.
 */
#include "board/BoardActions.h"

#include "FakeHttpServer.h"
#include "LiveTestAccess.h"
#include "RecordedEffects.h"
#include "TestEnv.h"
#include "board/LiveChannel.h"
#include "core/Timings.h"
#include "core/Version.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;

namespace {
// JSON with a "#" stays in plain literals: moc misreads raw strings that hold one.
const char *kInitWith77 =
    "{\"event\":\"INIT\",\"rooms\":[{\"id\":1,\"name\":\"Op 1\"},{\"id\":3,\"name\":\"Op 3\"}],"
    "\"button_types\":[],\"active_pages\":[{\"page_id\":77,\"room\":\"Op 3\",\"type\":\"Doctor Needed\"}]}";
// Differs from the board above only in its empty list of active pages.
const char *kInitWithout77 =
    "{\"event\":\"INIT\",\"rooms\":[{\"id\":1,\"name\":\"Op 1\"},{\"id\":3,\"name\":\"Op 3\"}],"
    "\"button_types\":[],\"active_pages\":[]}";

// The arguments of one snack signal, kept so that a test can check them later.
struct Snack {
    QString text;
    QColor color;
    int ms;
};
} // namespace

class BoardActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeHttpServer> server;
    // The actions work on this very board, not on a copy, so it has to outlive them.
    std::unique_ptr<BoardState> board;
    std::unique_ptr<RecordedEffects> fx;
    std::unique_ptr<BoardActions> actions;
    QList<Snack> snacks;
    // The same object sits in room 3's active slot, in the log and in the toast, so a test can
    // tell by pointer whether it was put back.
    PageAlertPtr page;

    // Looks the room up afresh and returns a copy; an id that is not on the board gives
    // Room::noRoom().
    Room room(qint64 id) const {
        for (const Room &r : board->rooms)
            if (r.id == id)
                return r;
        return Room::noRoom();
    }

    // Must outlive the actions: snoozingTwiceRestartsTheTimer changes the snooze length after they
    // are built and counts on them seeing it.
    TimeContext time;

  private Q_SLOTS:
    // Runs before every test and every data row, so nothing one row does to the board or the
    // server reaches the next.
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Back to the defaults first, since a test may have changed a timing.
        time = TimeContext();
        // Short enough that an unanswered request fails well inside the 3000 ms the tests wait for
        // it.
        time.timings.actionDeadline = 300ms;
        time.timings.snoozeLength = 150ms;
        server = std::make_unique<FakeHttpServer>();
        board = std::make_unique<BoardState>();
        actions.reset();
        // Destroys the old recorder before the new one is built; assignment alone would build the
        // new one first.
        fx.reset();
        fx = std::make_unique<RecordedEffects>();
        // Room 3 has to stay last: acknowledge() removes it with removeLast().
        board->rooms = Room::listFromJson(Json::parse(R"([{"id":1,"name":"Op 1"},{"id":3,"name":"Op 3"}])"));
        page =
            std::make_shared<PageAlert>(PageAlert{77, "Op 3", "Doctor Needed", Qt::red, QDateTime(), false});
        board->setActivePage(3, page);
        board->logAlert(page);
        fx->alertToasts.showToast(room(3), page); // so that hiding it shows
        actions = std::make_unique<BoardActions>(server->baseUrl(), *board, time);
        // From here on the effects of the actions land in fx, so this has to come before a test
        // calls one.
        fx->runner.follow(*actions);
        snacks.clear();
        connect(actions.get(), &BoardActions::snack, this,
                [this](const QString &text, const QColor &color, int ms) {
                    snacks << Snack{text, color, ms};
                });
    }
    // The actions go first, while the board they work on still exists.
    void cleanup() {
        actions.reset();
        board.reset();
        server.reset();
    }

    // An empty snack means that none may appear. A refusal names its status, as in 403 giving
    // "(403)", while a missing answer gets a text about the connection.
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
        // Finishing is reported for success and failure alike, so one wait serves all rows.
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->sendPage(room(1), AlertType{10, "Doctor Needed", Qt::red});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        // Exactly one request also in the failing rows: a page that was refused or not answered is
        // not sent again by itself.
        QCOMPARE(server->requestsTo("POST /pages").size(), 1);
        const auto request = server->requestsTo("POST /pages").front();
        QCOMPARE(request.body, QByteArray(R"({"room_id":1,"button_type_id":10})"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QVERIFY2(request.headers.value("user-agent").startsWith("Mendora/" MENDORA_VERSION " ("),
                 request.headers.value("user-agent").constData());
        if (snack.isEmpty()) {
            QVERIFY(snacks.isEmpty());
        } else {
            QCOMPARE(snacks.size(), 1);
            QCOMPARE(snacks[0].text, snack);
            QCOMPARE(snacks[0].color, AppTheme::danger());
        }
        QCOMPARE(board->activePages().size(), 1); // the board changes only through the server's event
        QVERIFY(!board->activePage(1));
    }

    // In the last row the undo still clears the log mark and shows the snack, but the page has no
    // room to go back to.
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
        if (roomGone)
            board->rooms.removeLast();
        // Both spies are needed before the call, because the first redraw is signalled inside
        // acknowledge() itself.
        QSignalSpy redraws(actions.get(), &BoardActions::boardChanged);
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->acknowledge(page);
        // At once: off the board, acknowledged in the log, the toast for it hidden.
        QVERIFY(!board->activePage(3));
        QVERIFY(board->alertLog().front()->acknowledged);
        QCOMPARE(fx->hiddenToasts, QList<qint64>{77});
        QCOMPARE(redraws.count(), 1);
        QTRY_COMPARE(server->requestsTo("POST /pages/77/acknowledge").size(), 1);
        QVERIFY(server->requestsTo("POST /pages/77/acknowledge").front().body.isEmpty());
        if (undone) {
            QTRY_COMPARE_WITH_TIMEOUT(snacks.size(), 1, 3000);
            QCOMPARE(snacks[0].text, QStringLiteral("Couldn't clear — check connection and try again"));
            // With the room still there, both sides are true and the very same page object is
            // back. With roomGone, both are false and the slot stays empty.
            QCOMPARE(board->activePage(3) == page, !roomGone);
            QVERIFY(!board->alertLog().front()->acknowledged);
            // One redraw for taking the page off and a second for the undo.
            QCOMPARE(redraws.count(), 2);
        } else {
            QTRY_COMPARE(finished.count(), 1);
            QVERIFY(snacks.isEmpty());
            QVERIFY(!board->activePage(3));
        }
    }

    // A failed acknowledge is undone only while the server has not said otherwise on the live
    // channel: a page it cleared never comes back, a newer page is not replaced, and after a whole
    // new board its list of waiting pages stands.
    void undoKeepsTheServersWord_data() {
        // The frame that arrives while the acknowledge is still unanswered.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<qint64>("activeInRoom3"); // page id, -1 for none
        QTest::addColumn<bool>("logAcknowledged");
        QTest::addColumn<bool>("snack");
        // The page is gone as the user wanted, so the failed request is not worth a snack.
        QTest::newRow("acknowledged on another PC")
            << R"({"event":"ACK","page_id":77})" << qint64(-1) << true << false;
        // Room 3 keeps page 78. Page 77 is only marked unacknowledged again in the log, and the
        // user is told.
        QTest::newRow("a newer page for the room")
            << R"({"event":"PAGE","page_id":78,"room":"Op 3","type":"Emergency"})" << qint64(78) << false
            << true;
        // The new board no longer lists 77, so its log entry stays acknowledged although the snack
        // still appears.
        QTest::newRow("a new board without the page")
            << QString::fromLatin1(kInitWithout77) << qint64(-1) << true << true;
        QTest::newRow("a new board still listing it")
            << QString::fromLatin1(kInitWith77) << qint64(77) << false << true;
    }
    void undoKeepsTheServersWord() {
        QFETCH(QString, meanwhile);
        QFETCH(qint64, activeInRoom3);
        QFETCH(bool, logAcknowledged);
        QFETCH(bool, snack);
        LiveChannel channel(server->baseUrl(), *board);
        fx->runner.follow(channel);
        server->route("POST /pages/77/acknowledge", 0, {}); // no answer: undone after the deadline
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->acknowledge(page);
        // Waiting for the request to arrive puts the frame after the local change and, with 300 ms
        // to go, before the undo.
        QTRY_COMPARE(server->requestsTo("POST /pages/77/acknowledge").size(), 1);
        LiveTestAccess::receiveFrame(channel, meanwhile);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        const PageAlertPtr active = board->activePage(3);
        // An empty slot is turned into -1 to match the data column.
        QCOMPARE(active ? active->pageId : -1, activeInRoom3);
        QCOMPARE(board->alertLog().back()->acknowledged, logAcknowledged); // page 77's first entry
        QCOMPARE(snacks.size(), snack ? 1 : 0);
    }

    // The test still holds the page object after the server cleared it, as a toast button might.
    // Snoozing it must leave no countdown, timer, snack or request.
    void snoozeOfAPageClearedElsewhereDoesNothing() {
        LiveChannel channel(server->baseUrl(), *board);
        fx->runner.follow(channel);
        LiveTestAccess::receiveFrame(channel, QStringLiteral(R"({"event":"ACK","page_id":77})"));
        QCOMPARE(fx->hiddenToasts, QList<qint64>{77}); // the toast showing it went
        actions->snoozeAlert(room(3), page);           // a stale Snooze press
        QVERIFY(!board->activePage(3));
        QVERIFY(board->snoozeTimes.isEmpty());
        QVERIFY(!board->hasSnoozeTimer(77));
        QVERIFY(snacks.isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    // No route is set: the fake server accepts a request it has no route for, and other tests here
    // rely on that too.
    void broadcastIsSentWithItsType() {
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->broadcastToAll(AlertType{11, "Emergency", Qt::red});
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(server->requestsTo("POST /pages/broadcast-all").size(), 1);
        QCOMPARE(server->requestsTo("POST /pages/broadcast-all").front().body,
                 QByteArray(R"({"button_type_id":11})"));
        QVERIFY(snacks.isEmpty()); // accepted: the board changes when BROADCAST_ALL comes
    }

    // A broadcast, status change or note the server refuses or never answers is reported, never
    // dropped in silence.
    void failuresAreReported_data() {
        // The route does double duty: it sets the fake server's answer, and the word in it picks
        // the action to call.
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("broadcast refused")
            << QByteArray("POST /pages/broadcast-all") << 403 << "Broadcast failed: server refused it (403)";
        QTest::newRow("broadcast unanswered")
            << QByteArray("POST /pages/broadcast-all") << 0 << "Broadcast failed: Timed out";
        QTest::newRow("status refused")
            << QByteArray("PUT /rooms/1/status") << 500 << "Failed to update status: server refused it (500)";
        QTest::newRow("status unanswered")
            << QByteArray("PUT /rooms/1/status") << 0 << "Failed to update status: Timed out";
        QTest::newRow("note refused")
            << QByteArray("PUT /rooms/1/note") << 400 << "Couldn't save note: server refused it (400)";
        QTest::newRow("note unanswered")
            << QByteArray("PUT /rooms/1/note") << 0 << "Couldn't save note: Timed out";
    }
    void failuresAreReported() {
        QFETCH(QByteArray, route);
        QFETCH(int, status);
        QFETCH(QString, snack);
        server->route(route, status, "{}");
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        QSignalSpy redraws(actions.get(), &BoardActions::boardChanged);
        if (route.contains("broadcast"))
            actions->broadcastToAll(AlertType{11, "Emergency", Qt::red});
        else if (route.contains("status"))
            actions->updateRoomStatus(room(1), RoomStatus::checkout);
        else
            actions->saveRoomNote(room(1), QStringLiteral("Back at 3"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
        // The note itself travels in the query, yet this finds the request, so routes are matched
        // on the path without the query.
        QCOMPARE(server->requestsTo(route).size(), 1);
        QCOMPARE(snacks.size(), 1);
        // Only the beginning is compared, so the message may go on after it.
        QVERIFY2(snacks[0].text.startsWith(snack), qPrintable(snacks[0].text));
        QCOMPARE(snacks[0].color, AppTheme::danger());
        // Unlike acknowledge(), these three do not change the board ahead of the answer, so there
        // is nothing to undo or redraw.
        QCOMPARE(redraws.count(), 0); // nothing changes on the board
    }

    // Tests both sides of the limit: 1001 characters are refused, 1000 are sent.
    void aNoteLongerThanTheServerTakesIsRefusedHere() {
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->saveRoomNote(room(1), QString(BoardActions::kMaxNoteLength + 1, u'x'));
        // Checked with no wait, as the refusal comes straight from the call and not from a server
        // answer.
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Couldn't save note: a note holds at most 1000 characters"));
        actions->saveRoomNote(room(1), QString(BoardActions::kMaxNoteLength, u'x')); // the longest that fits
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(server->requests().size(), 1); // only the one that fits was sent
        QCOMPARE(snacks.size(), 1);
    }

    // The server's part is not needed for a snooze: countdown, timer and the second sounding are
    // all local.
    void snoozeHoldsTheAlertAndSoundsItAgain() {
        server->route("POST /rooms/3/snooze", 0, {}); // never answers: no matter
        QSignalSpy redraws(actions.get(), &BoardActions::boardChanged);
        actions->snoozeAlert(room(3), page);
        QCOMPARE(board->activePage(3), page);
        // The countdown is kept by room id, the timer by page id.
        QVERIFY(board->snoozeTimes.contains(3));
        QVERIFY(board->hasSnoozeTimer(77));
        QCOMPARE(snacks.size(), 1);
        // The text and the request body say five minutes whatever snoozeLength is; here the timer
        // itself runs for 150 ms.
        QCOMPARE(snacks[0].text, QStringLiteral("Op 3 snoozed for 5 min — alert stays visible"));
        QCOMPARE(snacks[0].color, QColor::fromRgba(0xFFEF6C00));
        QCOMPARE(snacks[0].ms, 2000);
        QTRY_COMPARE(server->requestsTo("POST /rooms/3/snooze").size(), 1);
        QCOMPARE(server->requestsTo("POST /rooms/3/snooze").front().body, QByteArray(R"({"minutes":5})"));
        // The snooze runs out: countdown gone, the page sounds and is spoken again.
        QTRY_COMPARE(fx->tones, QStringList{"Doctor Needed"});
        QCOMPARE(fx->spoken, QStringList{"Doctor Needed, Op 3"});
        QVERIFY(!board->snoozeTimes.contains(3));
        QVERIFY(!board->hasSnoozeTimer(77));
        // Running out ends the snooze, not the page, which still waits to be acknowledged.
        QCOMPARE(board->activePage(3), page);
    }

    void anAcknowledgedSnoozeStaysQuiet() {
        // Two pages snoozed together; the first is acknowledged on the live channel. Once the
        // second has sounded again, the first's five minutes are over too.
        auto other =
            std::make_shared<PageAlert>(PageAlert{78, "Op 1", "Emergency", Qt::red, QDateTime(), false});
        board->setActivePage(1, other);
        // Page 77 is snoozed first and for the same length, so its timer, if left alive, would be
        // due before the other's.
        actions->snoozeAlert(room(3), page);
        actions->snoozeAlert(room(1), other);
        LiveChannel channel(server->baseUrl(), *board);
        fx->runner.follow(channel);
        LiveTestAccess::receiveFrame(channel, QStringLiteral(R"({"event":"ACK","page_id":77})"));
        QVERIFY(!board->hasSnoozeTimer(77));
        // The whole list is compared: a tone for page 77 sounding first would keep it from ever
        // matching.
        QTRY_COMPARE(fx->tones, QStringList{"Emergency"});
        QCOMPARE(fx->spoken, QStringList{"Emergency, Op 1"});
    }

    void snoozingTwiceRestartsTheTimer() {
        // Longer than the usual 150 ms, to leave room for telling a fresh timer from one that kept
        // running.
        time.timings.snoozeLength = 2s;
        actions->snoozeAlert(room(3), page);
        // Kept only to compare addresses later; after the second press it must not be
        // dereferenced, as that timer has been replaced.
        const QTimer *first = board->snoozeTimer(77);
        // Lets at least 500 ms pass. A timer that was not restarted could then show 1500 at most,
        // never the 1700 asked for below.
        QTRY_VERIFY(first->remainingTime() < 1500);
        actions->snoozeAlert(room(3), page);
        const QTimer *second = board->snoozeTimer(77);
        QVERIFY(second != first);
        QVERIFY(second->remainingTime() > 1700); // a fresh 2 s from the second press
        // The second press overwrites the room's countdown instead of adding another.
        QCOMPARE(board->snoozeTimes.size(), 1);
    }

    void statusIsSentAsItsWireText() {
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->updateRoomStatus(room(1), RoomStatus::readyForDoctor);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(server->requestsTo("PUT /rooms/1/status").front().body,
                 QByteArray(R"({"status":"ready_for_doctor"})"));
        QVERIFY(snacks.isEmpty());
    }

    // The target is compared byte for byte, so each row fixes the exact escaping. A space becomes
    // %20 and not a plus, and text outside ASCII is escaped as its UTF-8 bytes, so ä gives %C3%A4.
    void notesTravelExactlyInTheQuery_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("target");
        // The body stays empty; the query is the only place the note is carried.
        QTest::newRow("plain") << "Back at 3" << QByteArray("/rooms/3/note?note=Back%20at%203");
        // Left unescaped, the & would start another parameter and the # would cut off the rest of
        // the note.
        QTest::newRow("reserved characters")
            << "a&b#c?d=e+f/g%" << QByteArray("/rooms/3/note?note=a%26b%23c%3Fd%3De%2Bf%2Fg%25");
        QTest::newRow("line break") << "line 1\nline 2"
                                    << QByteArray("/rooms/3/note?note=line%201%0Aline%202");
        QTest::newRow("left alone") << "-_.!~*'()" << QByteArray("/rooms/3/note?note=-_.!~*'()");
        QTest::newRow("not ASCII") << "Zahnärztin" << QByteArray("/rooms/3/note?note=Zahn%C3%A4rztin");
        // An empty note is still sent, with the parameter present but blank.
        QTest::newRow("empty") << "" << QByteArray("/rooms/3/note?note=");
    }
    void notesTravelExactlyInTheQuery() {
        QFETCH(QString, note);
        QFETCH(QByteArray, target);
        server->answerWith(200, "{}");
        QSignalSpy finished(actions.get(), &BoardActions::requestFinished);
        actions->saveRoomNote(room(3), note);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().front().method, QByteArray("PUT"));
        QCOMPARE(server->requests().front().target, target);
        QVERIFY(server->requests().front().body.isEmpty());
        QVERIFY(snacks.isEmpty()); // saved: the note shows when the server's event comes
    }

    // A 500 would normally bring up a snack. Here the actions are destroyed while the request is
    // under way, so its late answer must be dropped without touching them.
    void nothingIsShownOnceTheDashboardHasGone() {
        server->route("POST /pages", 500, "{}");
        actions->sendPage(room(1), AlertType{10, "Doctor Needed", Qt::red});
        actions.reset();
        QTRY_COMPARE(server->requestsTo("POST /pages").size(), 1); // the request still goes out
        // A later request to the same server has its answer only after the page's has come back
        // and found the dashboard gone.
        HttpRequest later;
        later.url = QUrl(server->baseUrl() + QStringLiteral("/rooms"));
        // Runs the event loop until this answer is in, which gives the earlier one its chance to
        // do harm before the check.
        QCOMPARE(QCoro::waitFor(HttpClient::instance().send(std::move(later))).status, 200);
        QVERIFY(snacks.isEmpty());
    }
};

MENDORA_TEST_MAIN(BoardActionsTest)
#include "BoardActionsTest.moc"
