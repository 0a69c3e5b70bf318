// The client against the reference paging server, in this process on loopback.
#include "FakeShell.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "audio/PageAnnouncer.h"
#include "board/BoardActions.h"
#include "board/BoardEffects.h"
#include "board/LiveChannel.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Timings.h"
#include "net/HttpClient.h"
#include "net/PagingApi.h"
#include "session/SignInController.h"

using namespace std::chrono_literals;

namespace {
/// Every dashboard's tones, by the effects runner that asked for them.
struct ToneRecorder : PageAnnouncer {
    // The pointer serves as a key and is not dereferenced. Entries stay when their client is gone,
    // so a test that needs a fresh list clears it first.
    QHash<const QObject *, QStringList> tones;
    ToneRecorder() { install(this); }
    void announce(const QString &type, const QString &, QPointer<const QObject> owner) override {
        // An owner that has already been destroyed gives a null key, so its tone ends up on no
        // client's list.
        tones[owner.data()] << type;
    }
};

/// One dashboard's worth of live state.
/// Pages snooze for 300 ms here instead of the server's five minutes.
TimeContext quickSnooze() {
    TimeContext time;
    // Matches the server started in initTestCase(), where a snooze minute lasts 60 ms: five
    // minutes are 5 × 60 = 300 ms. Change the two together, or client and server will end a snooze
    // at different times.
    time.timings.snoozeLength = std::chrono::milliseconds(300);
    return time;
}
const TimeContext kTime = quickSnooze();

// Member order matters: effects is built on toasts, and channel on board. Destruction runs in
// reverse, so the channel goes before the board it was given.
struct Client {
    BoardState board;
    AlertToasts toasts{kTime};
    BoardEffects effects{toasts};
    LiveChannel channel;
    Client(const QString &base, const QString &deviceId) : channel(base, board, kTime) {
        // The effects runner follows the channel, and the device id is set, before the link is
        // started, so nothing the link brings can arrive ahead of them.
        effects.follow(channel);
        channel.setDeviceId(deviceId);
        channel.connectLink();
    }
    // An unknown name gives the "no room" value's id, so tests wait until the board is filled
    // before they ask.
    qint64 roomId(const QString &name) const { return roomByName(board.rooms, name).id; }
};
} // namespace

class ReferenceServerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InProcessServer> server;
    QString base;
    FakeShell shell;
    ToneRecorder sounds;
    // Keyed by the client's effects runner, the owner that comes with each tone. A client that has
    // heard nothing gets a new empty list, and the reference lets a test clear it. Use it at once:
    // a later insertion into the hash may move it.
    QStringList &tones(const Client &client) { return sounds.tones[&client.effects]; }

    // The parameters are taken by value because the coroutine suspends while it fetches the token
    // and again while it sends; a reference to a caller's temporary might not last that long.
    QCoro::Task<HttpResponse> post(QString path, QByteArray body,
                                   QList<QPair<QByteArray, QByteArray>> headers = {}) {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(base + path);
        request.headers = headers;
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // As the signed-in user of this PC, as the board's own requests go.
        request.headers.append(
            qMakePair(QByteArray("X-MD-Session"), (co_await PagingApi::sessionToken()).toUtf8()));
        request.body = body;
        request.deadline = 5s;
        co_return co_await HttpClient::instance().send(std::move(request));
    }
    // Blocks until the answer is in while events keep running. Inside QTRY_VERIFY each poll sends
    // a new request.
    HttpResponse adminGet(const QString &path) {
        HttpRequest request;
        request.url = QUrl(base + path);
        request.headers = {{"X-MD-Admin", server->server().adminToken().toUtf8()}};
        request.deadline = 5s;
        return QCoro::waitFor(HttpClient::instance().send(std::move(request)));
    }

    /// Signs in as a demo user in a room, the way the sign-in screen does.
    void signIn(const QString &username, const QString &pin, const QString &roomName, SignInController &c) {
        // The address has to be set before start(), which loads the users and rooms from it. The
        // selections below need those lists, hence the wait for loading() to end.
        c.setServerUrl(base);
        c.start();
        QTRY_VERIFY(!c.loading());
        // The controller selects by index, so the name is looked up first. A name that is not
        // listed selects nothing.
        for (int i = 0; i < c.userList().size(); ++i)
            if (c.userList()[i].username == username)
                c.selectUser(i);
        for (int i = 0; i < c.roomList().size(); ++i)
            if (c.roomList()[i].name == roomName)
                c.selectRoom(i);
        c.setPin(pin);
        // Only begins the sign-in; callers wait for signedIn or for an error text.
        c.signIn();
    }

  private Q_SLOTS:
    void initTestCase() {
        clearPreferences();
        server = std::make_unique<InProcessServer>(std::chrono::milliseconds(60)); // a snooze minute of 60 ms
        QVERIFY2(server->started(), qPrintable(server->error()));
        // The address includes the port the server was given, so it is read after the start has
        // succeeded.
        base = server->baseUrl();
    }

    // Has to stay the first test: Qt Test runs the slots in the order they are declared, and later
    // ones register and post with the user and token stored here.
    void signInWithADemoUser() {
        SignInController c;
        QSignalSpy signedIn(&c, &SignInController::signedIn);
        // The PIN is typed with a blank on either side and must still be accepted.
        signIn(QStringLiteral("drpatel"), QStringLiteral(" 1111 "), QStringLiteral("Op 2"), c);
        QTRY_COMPARE(signedIn.count(), 1);
        const Preferences &prefs = Preferences::instance();
        QCOMPARE(prefs.getString(QStringLiteral("md_username")), QStringLiteral("drpatel"));
        QCOMPARE(prefs.getString(QStringLiteral("md_display_name")), QStringLiteral("Dr. Priya Patel"));
        QVERIFY(prefs.getInt(QStringLiteral("md_user_id"), -1) >= 1);
        QCOMPARE(prefs.getString(QStringLiteral("md_room_name")), QStringLiteral("Op 2"));
        const QString token =
            QCoro::waitFor(SecretStore::instance().read(QStringLiteral("md_session_token")));
        // Base64 carries 6 bits in a character, and 128 / 6 = 21.3, so 22 characters are the least
        // that can hold 128 bits; hex would take 32.
        QVERIFY(token.size() >= 22); // at least 128 random bits, however encoded
        // The token belongs in the secret store alone and must not turn up in the plain
        // preferences as well.
        QVERIFY(!prefs.contains(QStringLiteral("md_session_token")));
    }

    // The refusal must also leave the earlier sign-in untouched, since the next test registers as
    // drpatel.
    void wrongPinIsRefused() {
        SignInController c;
        signIn(QStringLiteral("maria"), QStringLiteral("1111"), QStringLiteral("Lab"), c);
        QTRY_COMPARE(c.error(), QStringLiteral("Wrong PIN."));
    }

    void initFillsTheBoardAndIsAnsweredByRegister() {
        // Signed in as drpatel by the first test: REGISTER carries that user and the token.
        shell.blinkStops = 0;
        Client client(base, QStringLiteral("device-a"));
        // No events run between the client's constructor and this spy, so a frame sent once the
        // link opens is still caught.
        QSignalSpy sent(&client.channel, &LiveChannel::frameSent);
        QTRY_VERIFY(client.channel.connected());
        QTRY_VERIFY(client.board.rooms.size() >= 8);
        QVERIFY(!roomByName(client.board.rooms, QStringLiteral("Op 1")).isNoRoom());
        QCOMPARE(client.board.alertTypes.size(), 6);
        QTRY_VERIFY(!sent.isEmpty());
        // The first front() is the first emission, the second its first argument: the text of the
        // frame.
        const Json reg = Json::parse(sent.front().front().toByteArray().toStdString());
        QCOMPARE(QString::fromStdString(reg["event"]), QStringLiteral("REGISTER"));
        QCOMPARE(QString::fromStdString(reg.begin().key()), QStringLiteral("event")); // keys in order
        QVERIFY(reg.contains("token") && reg.contains("user_id"));
        QCOMPARE(shell.blinkStops, 1);
        // The server took the device and, the token being valid, its user.
        QTRY_VERIFY(adminGet(QStringLiteral("/admin/devices")).body.contains("\"user_name\":\"drpatel\""));
    }

    void aPageReachesEveryClientAndAnAckClearsIt() {
        Client a(base, QStringLiteral("device-a")), b(base, QStringLiteral("device-b"));
        QTRY_VERIFY(a.channel.connected() && b.channel.connected());
        QTRY_VERIFY(!a.board.alertTypes.isEmpty() && !b.board.rooms.isEmpty());
        const qint64 op3 = a.roomId(QStringLiteral("Op 3"));
        const qint64 type = a.board.alertTypes.front().id;
        // Posted over plain HTTP and not through either client, so both boards can learn of the
        // page only from their live links.
        const HttpResponse paged = QCoro::waitFor(
            post(QStringLiteral("/pages"),
                 QByteArray::fromStdString(Json{{"room_id", op3}, {"button_type_id", type}}.dump())));
        QCOMPARE(paged.status, 200);

        QTRY_VERIFY(a.board.activePage(op3) && b.board.activePage(op3));
        QCOMPARE(tones(b), QStringList{a.board.alertTypes.front().label}); // one tone per page
        QCOMPARE(b.board.alertLog().size(), 1);
        // The page's id is taken from the other client's board and is needed for the acknowledge
        // path below.
        const qint64 pageId = b.board.activePage(op3)->pageId;
        QVERIFY(pageId > 0);

        QCOMPARE(QCoro::waitFor(post(QStringLiteral("/pages/%1/acknowledge").arg(pageId), "{}")).status, 200);
        QTRY_VERIFY(!a.board.activePage(op3) && !b.board.activePage(op3));
        // Acknowledging removes the active page but keeps its entry in the log, marked as done.
        QVERIFY(b.board.alertLog().front()->acknowledged);
    }

    void statusAndNotesRoundTrip() {
        Client a(base, QStringLiteral("device-a")), b(base, QStringLiteral("device-b"));
        QTRY_VERIFY(a.channel.connected() && b.channel.connected());
        QTRY_VERIFY(!a.board.rooms.isEmpty() && !b.board.rooms.isEmpty());
        BoardActions actions(base, a.board, kTime);
        a.effects.follow(actions);
        // A copy: it keeps the state the room had at this moment, while the boards are looked up
        // anew for each check.
        const Room lab = roomByName(a.board.rooms, QStringLiteral("Lab"));

        actions.updateRoomStatus(lab, RoomStatus::readyForDoctor);
        QTRY_COMPARE(roomByName(b.board.rooms, QStringLiteral("Lab")).status, RoomStatus::readyForDoctor);
        QVERIFY(roomByName(b.board.rooms, QStringLiteral("Lab")).statusSince.has_value());

        // The first note has characters with a meaning in URLs and a line break, and the last a
        // percent sign and quotes. The empty one between them must clear a note that was set, not
        // be taken for "no change".
        for (const QString &note : {QStringLiteral("Crown & bridge #2? ask Dr. Lee\nthen call"), QString(),
                                    QStringLiteral("100% ready; 'quoted' (yes) ~ ok")}) {
            actions.saveRoomNote(lab, note);
            // Both boards must show this note before the loop saves the next, so the saves do not
            // overlap.
            QTRY_COMPARE(roomByName(b.board.rooms, QStringLiteral("Lab")).stickyNote, note);
            QTRY_COMPARE(roomByName(a.board.rooms, QStringLiteral("Lab")).stickyNote,
                         note); // each client hears it on its own link
        }
    }

    void snoozeHoldsOnEveryBoardAndSoundsAgainWhereItWasPressed() {
        Client a(base, QStringLiteral("device-a")), b(base, QStringLiteral("device-b"));
        QTRY_VERIFY(a.channel.connected() && b.channel.connected());
        QTRY_VERIFY(!a.board.alertTypes.isEmpty() && !b.board.rooms.isEmpty());
        const qint64 op4 = a.roomId(QStringLiteral("Op 4"));
        const qint64 type = a.board.alertTypes.front().id;
        QCOMPARE(QCoro::waitFor(
                     post(QStringLiteral("/pages"),
                          QByteArray::fromStdString(Json{{"room_id", op4}, {"button_type_id", type}}.dump())))
                     .status,
                 200);
        QTRY_VERIFY(a.board.activePage(op4) && b.board.activePage(op4));
        // Drops the tone of the page's arrival, so that the checks below count only what sounds
        // after the snooze.
        tones(a).clear();
        tones(b).clear();

        BoardActions actions(base, a.board, kTime);
        a.effects.follow(actions);
        actions.snoozeAlert(roomByName(a.board.rooms, QStringLiteral("Op 4")), a.board.activePage(op4));
        // Checked without waiting: the pressing board must be marked before snoozeAlert() returns.
        QVERIFY(a.board.snoozeTimes.contains(op4));      // at once where it was pressed
        // This state lasts about 300 ms, so the snooze must stay longer than the polling interval
        // of QTRY_VERIFY or it could be missed.
        QTRY_VERIFY(b.board.snoozeTimes.contains(op4));  // by the server's SNOOZE elsewhere
        QTRY_VERIFY(!b.board.snoozeTimes.contains(op4)); // SNOOZE_CLEAR when it runs out
        QTRY_COMPARE(tones(a), QStringList{a.board.alertTypes.front().label}); // sounds again here...
        QVERIFY(tones(b).isEmpty());                                           // ...and only here
        QVERIFY(a.board.activePage(op4) && b.board.activePage(op4));           // still waiting on both boards
    }

    // Clients are locals of their tests, so none of them is still connected when the server goes.
    void cleanupTestCase() { server.reset(); }
};

MENDORA_TEST_MAIN(ReferenceServerTest)
#include "ReferenceServerTest.moc"
