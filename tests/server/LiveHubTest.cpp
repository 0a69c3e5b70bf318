// The live channel: INIT first, PINGs, every accepted action reaching every client, snooze expiry,
// registration, chat privacy and device-to-device messages with a sender set by the server.

#include "LiveHub.h"

#include "ServerHarness.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {
// Runs a server inside the test process and uses it as its clients do, over WebSocket links and
// HTTP requests. A test opens links as signed-in users or as strangers, causes an event by a
// request or a frame, and checks which links get it and what it holds. To show that a frame did
// not come, it has the server send a later, known frame and looks at everything that arrived up to
// then, which relies on each link getting its frames in order. Where timing matters, the server's
// intervals are cut to milliseconds.
std::string eventOf(const Json &frame) {
    return frame.is_object() ? frame.value("event", std::string()) : std::string();
}
} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every one starts with
// a new server. Three tests replace h with a server of other options; the ids kept in the fields
// belong to the first server and must not be used after that, so those tests add their own users
// and rooms.
class LiveHubTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ServerHarness> h;
    // Ids given by the server, set anew by init(), which fails the test unless all of them are
    // positive.
    qint64 op1 = 0, op2 = 0, doctor = 0, alice = 0, bob = 0, carol = 0;

    /// A link signed in by its handshake (by default as alice); INIT taken.
    std::unique_ptr<WsClient> connectClient(const QString &session = QStringLiteral("default")) {
        // The word "default" stands for the harness's default token, which is looked up at the
        // time of the call, so signInByDefault() must have run before. Any other text, even an
        // empty one, goes into the handshake as it is.
        auto c = std::make_unique<WsClient>();
        if (!c->open(h->wsUrl(), session == QLatin1String("default") ? h->defaultToken() : session))
            return nullptr;
        // INIT is sent only to a link that may hear the board, so waiting for it proves that the
        // handshake signed the link in. A session that is not accepted gives nullptr here.
        if (!c->next("INIT"))
            return nullptr;
        return c;
    }
    /// A link signed in as the user, by its handshake and its REGISTER alike.
    std::unique_ptr<WsClient> registered(const QString &device, const QString &user, const QString &pin) {
        // Each call logs in again and uses the new token twice, in the handshake and in REGISTER,
        // so both name the same user.
        const QString token = h->login(user, pin);
        auto c = connectClient(token);
        if (!c || token.isEmpty())
            return nullptr;
        c->sendJson(Json{{"event", "REGISTER"},
                         {"device_id", str(device)},
                         {"device_name", "PC-" + str(device)},
                         {"room_name", ""},
                         {"token", str(token)}});
        // REGISTER is handled by the server some time after it is sent. Waiting for the device to
        // be listed makes sure that a message addressed to it right after this call finds it.
        return listed(device, user) ? std::move(c) : nullptr;
    }
    /// A link whose handshake carries no session (or the given one that is not valid).
    std::unique_ptr<WsClient> stranger(const QString &session = {}) {
        // Success means only that the link is open. INIT is not awaited, because a link without a
        // valid session gets none unless the server allows unauthenticated changes.
        auto c = std::make_unique<WsClient>();
        return c->open(h->wsUrl(), session) ? std::move(c) : nullptr;
    }
    /// Every frame a link got before the answer to a frame it sends now (an empty chat line, which
    /// any link, signed in or not, has refused with an ERROR).
    std::vector<Json> framesUntilAnswered(WsClient &c) {
        // ERRORs the link got earlier must already have been taken with next(), or the wait below
        // would end on one of those. frames() still holds the frames that were taken, so the
        // result goes back to the opening of the link and ends with this answer.
        c.sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", ""}});
        if (!c.next("ERROR"))
            return {{"event", "no answer"}};
        return c.frames();
    }
    // Reduces frames to their event names, so that one comparison checks number, order and kind
    // together.
    static std::vector<std::string> eventsOf(const std::vector<Json> &frames) {
        std::vector<std::string> out;
        for (const Json &f : frames)
            out.push_back(eventOf(f));
        return out;
    }
    /// Waits until the server lists the device as registered by the user (by nobody for "").
    bool listed(const QString &device, const QString &user) {
        // user is the login name, such as "bob", not the display name. The list is read straight
        // from the hub, and qWaitFor runs the event loop between tries so that the server can
        // handle the pending REGISTER.
        return QTest::qWaitFor(
            [&] {
                for (const Json &d : h->server().hub().devices())
                    if (d["device_id"] == str(device) && d["user_name"] == str(user))
                        return true;
                return false;
            },
            5000);
    }
    /// Frames a client got before a marker the hub sends after everything already sent.
    std::vector<Json> framesSoFar(WsClient &c) {
        // The marker reaches only links that hear the board. For a stranger it would not come, so
        // those tests use framesUntilAnswered() instead.
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        if (!c.next("MARK"))
            return {{"event", "MARK not received"}};
        return c.frames();
    }
    // Returns int because QCOMPARE needs both sides to be of one type and the tests compare with
    // plain numbers.
    static int count(const std::vector<Json> &frames, const std::string &event) {
        return int(
            std::count_if(frames.begin(), frames.end(), [&](const Json &f) { return eventOf(f) == event; }));
    }

  private Q_SLOTS:
    void init() {
        // Pings come every 40 ms, and a snooze minute lasts 30 ms, so a snooze of 2 minutes is
        // over after 60 ms.
        h = std::make_unique<ServerHarness>([](ServerOptions &o) {
            o.pingInterval = std::chrono::milliseconds(40);
            o.snoozeMinute = std::chrono::milliseconds(30);
        });
        op1 = h->addRoom(QStringLiteral("Op 1"));
        op2 = h->addRoom(QStringLiteral("Op 2"), QStringLiteral("#2E7D32"));
        doctor = h->addType(QStringLiteral("Doctor Needed"), QStringLiteral("#C62828"));
        alice = h->addUser(QStringLiteral("alice"), QStringLiteral("Dr. Alice"), QStringLiteral("1111"));
        bob = h->addUser(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("2222"));
        carol = h->addUser(QStringLiteral("carol"), QStringLiteral("Carol"), QStringLiteral("3333"));
        QVERIFY(op1 > 0 && op2 > 0 && doctor > 0 && alice > 0 && bob > 0 && carol > 0);
        // From here on, requests sent without headers of their own are made as alice, and
        // connectClient() signs in as her.
        QVERIFY(!h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty());
    }
    void cleanup() { h.reset(); }

    void initComesFirstWithTheWholeBoard() {
        // The page is made before the link opens, so the link can learn of it only from INIT and
        // not from a PAGE event.
        const qint64 page =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op2}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        WsClient c;
        QVERIFY(c.open(h->wsUrl(), h->defaultToken()));
        // The first frame is read from frames() rather than with next("INIT"), which would not
        // show whether something else, such as a PING, had come before it.
        QTRY_VERIFY(!c.frames().empty());
        const Json first = c.frames().front();
        JCOMPARE(first["event"], "INIT");
        QCOMPARE(first["rooms"].size(), size_t(2));
        JCOMPARE(first["rooms"][1]["name"], "Op 2");
        QVERIFY(first["rooms"][1]["status"].is_string());
        QCOMPARE(first["button_types"].size(), size_t(1));
        // The whole object is compared, so a field that is added, renamed or dropped fails here
        // too. The 300 seconds are what a type gets when it is added without an escalation time.
        JCOMPARE(first["button_types"][0], (Json{{"id", doctor},
                                                 {"label", "Doctor Needed"},
                                                 {"color", "#C62828"},
                                                 {"icon", nullptr},
                                                 {"escalate_after", 300}}));
        QCOMPARE(first["active_pages"].size(), size_t(1));
        const Json &active = first["active_pages"][0];
        JCOMPARE(active["page_id"], page);
        JCOMPARE(active["room"], "Op 2");
        JCOMPARE(active["type"], "Doctor Needed");
        JCOMPARE(active["color"], "#C62828");
        QVERIFY(
            QDateTime::fromString(qstr(active["timestamp"].get<std::string>()), Qt::ISODateWithMs).isValid());
    }

    void pingsKeepTheLinkAlive() {
        auto c = connectClient();
        QVERIFY(c);
        QVERIFY(c->next("PING"));
        QVERIFY(c->next("PING")); // and again
        c->sendJson(Json{{"event", "PONG"}, {"device_id", "unknown"}});
        QVERIFY(c->next("PING")); // a PONG is taken quietly; the link stays up
        QVERIFY(c->isOpen());
    }

    void everyActionReachesEveryClient() {
        auto a = connectClient();
        auto b = connectClient();
        QVERIFY(a && b);

        const qint64 page =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        for (WsClient *c : {a.get(), b.get()}) {
            const auto ev = c->next("PAGE");
            QVERIFY(ev);
            JCOMPARE((*ev)["page_id"], page);
            JCOMPARE((*ev)["room"], "Op 1");
            JCOMPARE((*ev)["type"], "Doctor Needed");
            JCOMPARE((*ev)["color"], "#C62828");
            QVERIFY((*ev)["timestamp"].is_string());
        }

        // The note travels in the query, percent-encoded, and must come back decoded in the event:
        // %20 becomes a space.
        QCOMPARE(h->put(QStringLiteral("/rooms/%1/note?note=Bring%20x-rays").arg(op1), Json()).status, 200);
        QCOMPARE(h->put(QStringLiteral("/rooms/%1/status").arg(op1), Json{{"status", "doctor_exam"}}).status,
                 200);
        QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(page)).status, 200);
        QCOMPARE(h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", doctor}}).status,
                 200);
        // The events are taken in the order in which the requests above caused them. Both links
        // are checked, so an event sent only to the first one would fail on the second.
        for (WsClient *c : {a.get(), b.get()}) {
            const auto note = c->next("STICKY_NOTE");
            QVERIFY(note);
            JCOMPARE((*note)["room_id"], op1);
            JCOMPARE((*note)["note"], "Bring x-rays");
            const auto status = c->next("ROOM_STATUS");
            QVERIFY(status);
            JCOMPARE((*status)["room_id"], op1);
            JCOMPARE((*status)["status"], "doctor_exam");
            JCOMPARE((*status)["sticky_note"], "Bring x-rays"); // the note survives a status change
            QVERIFY((*status)["status_since"].is_string());
            const auto ack = c->next("ACK");
            QVERIFY(ack);
            JCOMPARE((*ack)["page_id"], page);
            const auto all = c->next("BROADCAST_ALL");
            QVERIFY(all);
            JCOMPARE((*all)["type"], "Doctor Needed");
            JCOMPARE((*all)["color"], "#C62828");
            QVERIFY((*all)["timestamp"].is_string());
            // A broadcast makes one page for each room, here two, and lists them in room order, so
            // index 1 is Op 2.
            QCOMPARE((*all)["pages"].size(), size_t(2));
            JCOMPARE((*all)["pages"][1]["room"], "Op 2");
            QVERIFY((*all)["pages"][1]["page_id"].is_number_integer());
        }
    }

    void snoozeRunsOutWithSnoozeClear() {
        auto a = connectClient();
        auto b = connectClient();
        QVERIFY(a && b);
        QCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", op2}, {"button_type_id", doctor}}).status,
                 200);
        QCOMPARE(h->post(QStringLiteral("/rooms/%1/snooze").arg(op2), Json{{"minutes", 2}}).status, 200);
        for (WsClient *c : {a.get(), b.get()}) {
            const auto snooze = c->next("SNOOZE");
            QVERIFY(snooze);
            JCOMPARE((*snooze)["room_id"], op2);
            // The shortened minute affects only the timer. The time told to the clients stays a
            // real one, about 120 s ahead, while the clear comes after 60 ms; the margin of 20 s
            // allows for a slow machine.
            const QDateTime until =
                QDateTime::fromString(qstr((*snooze)["snooze_until"].get<std::string>()), Qt::ISODateWithMs);
            QVERIFY(until.isValid());
            QVERIFY(until > QDateTime::currentDateTime().addSecs(100)); // two real minutes from now
            const auto clear = c->next("SNOOZE_CLEAR");                 // 2 × 30 ms in this test
            QVERIFY(clear);
            JCOMPARE((*clear)["room_id"], op2);
        }
    }

    void acknowledgingASnoozedPageClearsTheSnooze() {
        auto a = connectClient();
        QVERIFY(a);
        // Slows the running hub's pings from 40 ms to 30 s, so they do not pile up among the few
        // frames this test waits for.
        h->server().hub().setPingInterval(std::chrono::seconds(30));
        const qint64 page =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        // Left alone, this snooze would last 240 × 30 ms = 7.2 s. Acknowledging the page has to
        // end it early and announce that with SNOOZE_CLEAR after the ACK.
        QCOMPARE(h->post(QStringLiteral("/rooms/%1/snooze").arg(op1), Json{{"minutes", 240}}).status, 200);
        QVERIFY(a->next("SNOOZE"));
        QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(page)).status, 200);
        QVERIFY(a->next("ACK"));
        const auto clear = a->next("SNOOZE_CLEAR");
        QVERIFY(clear);
        JCOMPARE((*clear)["room_id"], op1);
    }

    void registrationIsTrustedOnlyWithAValidToken() {
        auto watcher = registered(QStringLiteral("dev-w"), QStringLiteral("carol"), QStringLiteral("3333"));
        QVERIFY(watcher);
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        QVERIFY(a);
        auto liar = stranger();
        QVERIFY(liar);
        // The frame names alice by her user_id but carries a token the server did not issue. The
        // claim must be refused, whatever id stands beside it.
        liar->sendJson(Json{{"event", "REGISTER"},
                            {"device_id", "dev-liar"},
                            {"device_name", "X"},
                            {"room_name", ""},
                            {"user_id", alice},
                            {"token", "forged"}});
        const auto refused = liar->next("ERROR");
        QVERIFY(refused);
        JCOMPARE((*refused)["detail"], "Sign in first: the session is missing, expired or unknown.");
        // The first ERROR answers the REGISTER and the second the empty chat line. Any INIT, PING
        // or device list sent to this link would show up between them.
        QCOMPARE(eventsOf(framesUntilAnswered(*liar)), (std::vector<std::string>{"ERROR", "ERROR"}));
        QStringList listedIds;
        for (const Json &d : h->server().hub().devices())
            listedIds << qstr(d["device_id"].get<std::string>());
        // Sorted so that the test does not depend on the order in which the hub lists its devices.
        listedIds.sort();
        QCOMPARE(listedIds, (QStringList{QStringLiteral("dev-a"), QStringLiteral("dev-w")}));
        // A timeout of 0 takes only frames that have already arrived. The loop goes through all of
        // them and keeps the last, the newest list the watcher was sent.
        std::optional<Json> update;
        while (const auto next = watcher->next("DEVICES_UPDATE", 0))
            update = next;
        QVERIFY(update);
        JCOMPARE((*update)["devices"][0]["user_id"], alice);
        JCOMPARE((*update)["devices"][0]["display_name"], "Dr. Alice");
    }

    void aDeviceIdIsTakenOnlyWithASession_data() {
        QTest::addColumn<QString>("intruder"); // whose session the second REGISTER of dev-b carries
        QTest::addColumn<bool>("restart");     // the server restarts before bob's PC is back
        QTest::newRow("never signed in") << QString() << false;
        QTest::newRow("forged token") << QStringLiteral("forged") << false;
        QTest::newRow("forged token after a restart") << QStringLiteral("forged") << true;
    }
    void aDeviceIdIsTakenOnlyWithASession() {
        QFETCH(QString, intruder);
        QFETCH(bool, restart);
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(b);
        // With the restart, bob's PC is offline while the intruder claims its id, so the claim
        // cannot be refused merely because the device is in use. Bob registers again only after
        // that.
        if (restart) {
            b.reset();
            h->restart();
        }
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto thief = stranger(); // no session of its own
        QVERIFY(a && thief);
        Json claim{{"event", "REGISTER"}, {"device_id", "dev-b"}, {"device_name", "PC-b"}, {"room_name", ""}};
        // The row without a token leaves the field out altogether; this one sends a token that is
        // present but unknown. Both must end in the same refusal.
        if (intruder == QLatin1String("forged"))
            claim["token"] = std::string(64, 'f');
        thief->sendJson(claim);
        QVERIFY2(thief->next("ERROR"), "the claim is refused");
        if (restart)
            b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(b);

        // The refusal alone does not show where messages go. A message to dev-b has to reach bob's
        // link, and the intruder must have got neither it nor a device list.
        a->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "for Bob only"}, {"to_device_id", "dev-b"}});
        const auto got = b->next("CHAT_MESSAGE");
        QVERIFY(got);
        JCOMPARE((*got)["content"], "for Bob only");
        const std::vector<Json> stolen = framesUntilAnswered(*thief);
        QCOMPARE(count(stolen, "CHAT_MESSAGE"), 0);
        QCOMPARE(count(stolen, "DEVICES_UPDATE"), 0);
        for (const Json &d : h->server().hub().devices()) // dev-b is listed as bob's alone
            if (d["device_id"] == "dev-b")
                JCOMPARE(d["user_name"], "bob");
    }

    void anAdminFreesADeviceForItsNextUser() {
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(b);
        const Json release{{"device_id", "dev-b"}};
        // Without headers of its own the request is made as alice, who is signed in but no admin,
        // hence 403 and not 401.
        QCOMPARE(h->post(QStringLiteral("/admin/devices/release"), release).status, 403); // a staff member
        QCOMPARE(
            h->post(QStringLiteral("/admin/devices/release"), Json{{"device_id", ""}}, h->admin()).status,
            400);
        const HttpResult freed = h->post(QStringLiteral("/admin/devices/release"), release, h->admin());
        QCOMPARE(freed.status, 200);
        JCOMPARE(freed.json["released"], true);
        // Releasing takes the device off the live list as well as from its owner, although bob's
        // link was not closed by the test.
        JCOMPARE(h->server().hub().devices(), Json::array()); // bob's PC registers again to be listed

        auto c = registered(QStringLiteral("dev-b"), QStringLiteral("carol"), QStringLiteral("3333"));
        QVERIFY2(c, "carol takes the freed id");
        // The live list has already shown carol in registered(). The store is asked too, because
        // it holds the owner that the hub's list of connected devices does not keep.
        QCOMPARE(h->server().store().deviceOwner(QStringLiteral("dev-b")), std::optional<qint64>(carol));
        // Releasing an id that nobody holds is not treated as an error; the answer just says that
        // nothing was released.
        JCOMPARE(
            h->post(QStringLiteral("/admin/devices/release"), Json{{"device_id", "dev-none"}}, h->admin())
                .json["released"],
            false);
    }

    void aUserHoldsAtMost32DeviceIds() {
        auto a = connectClient();
        QVERIFY(a);
        const std::string token = str(h->login(QStringLiteral("alice"), QStringLiteral("1111")));
        for (int i = 0; i <= 32; ++i) { // one more than kept: dev-0, unseen the longest, is let go
            // One link registers under 33 ids in turn, dev-0 to dev-32. Waiting for each to be
            // listed before sending the next fixes their order of age, so it is certain which one
            // goes.
            a->sendJson(
                Json{{"event", "REGISTER"}, {"device_id", "dev-" + std::to_string(i)}, {"token", token}});
            QVERIFY(listed(QStringLiteral("dev-%1").arg(i), QStringLiteral("alice")));
        }
        // Of 33 ids 32 are kept: dev-0 has no owner any more, while dev-1, the next oldest, and
        // dev-32, the newest, are still alice's.
        QCOMPARE(h->server().store().deviceOwner(QStringLiteral("dev-0")), std::nullopt);
        QCOMPARE(h->server().store().deviceOwner(QStringLiteral("dev-1")), std::optional<qint64>(alice));
        QCOMPARE(h->server().store().deviceOwner(QStringLiteral("dev-32")), std::optional<qint64>(alice));
    }

    void deviceMessagesAndListsReachOnlySignedInSockets() {
        auto bare = connectClient(); // signed in, never registers
        auto anon = stranger();
        // A handshake with an unknown session still opens a link; it is just not signed in. That
        // is why this one counts as a stranger and not as a failed connection.
        auto forged = stranger(QString(64, QLatin1Char('f')));
        QVERIFY(bare && anon && forged);
        anon->sendJson(Json{{"event", "REGISTER"}, {"device_id", "dev-x"}, {"device_name", "X"}});
        forged->sendJson(
            Json{{"event", "REGISTER"}, {"device_id", "dev-y"}, {"device_name", "Y"}, {"token", "forged"}});
        QVERIFY(anon->next("ERROR") && forged->next("ERROR"));
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(a && b);

        // Devices that never signed in are neither listed nor reachable.
        for (const char *device : {"dev-x", "dev-y"}) {
            a->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "psst"}, {"to_device_id", device}});
            const auto refused = a->next("ERROR");
            QVERIFY(refused);
            // The sender gets the same answer as for a device that does not exist, so it does not
            // learn that a link with this id was refused.
            JCOMPARE((*refused)["detail"], "That device is not connected.");
        }
        for (const Json &d : h->server().hub().devices())
            QVERIFY(d["device_id"] == "dev-a" || d["device_id"] == "dev-b");
        for (WsClient *c : {a.get(), b.get()}) {
            const std::vector<Json> frames = framesSoFar(*c);
            QVERIFY(count(frames, "DEVICES_UPDATE") > 0);
            QCOMPARE(count(frames, "CHAT_MESSAGE"), 0);
        }
        // The marker shows that this link hears the board. Device lists and device messages need a
        // REGISTER on top of the session, so it must have got neither.
        const std::vector<Json> bareFrames = framesSoFar(*bare);
        QCOMPARE(count(bareFrames, "MARK"), 1);
        QCOMPARE(count(bareFrames, "DEVICES_UPDATE"), 0);
        QCOMPARE(count(bareFrames, "CHAT_MESSAGE"), 0);
        for (WsClient *c : {anon.get(), forged.get()}) // only the answers to their own frames
            QCOMPARE(eventsOf(framesUntilAnswered(*c)), (std::vector<std::string>{"ERROR", "ERROR"}));
    }

    void endedSessionsEndDeviceMessages_data() {
        // Both rows end bob's sessions from outside, by an admin's request, while his link is
        // open. The body is empty for the deletion, which needs none.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("new PIN") << QByteArray("PUT") << QByteArray(R"({"pin":"9876"})");
        QTest::newRow("user deleted") << QByteArray("DELETE") << QByteArray();
    }
    void endedSessionsEndDeviceMessages() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(a && b);
        QCOMPARE(h->send(method, QStringLiteral("/admin/users/%1").arg(bob), body, h->admin()).status, 200);
        // Sent straight after the admin's request, without waiting for bob's link to close: the
        // device must be out of reach as soon as that request has been answered.
        a->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "still there?"}, {"to_device_id", "dev-b"}});
        const auto refused = a->next("ERROR");
        QVERIFY(refused);
        JCOMPARE((*refused)["detail"], "That device is not connected.");
        // Bob's PC is told at once that only a new sign-in helps, and hears nothing more.
        QTRY_VERIFY(!b->isOpen());
        // The close code and the reason are what tell bob's client that this was not a lost
        // connection.
        QCOMPARE(b->socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(b->socket().closeReason(), QStringLiteral("Signed out: the session has ended"));
        QCOMPARE(count(b->frames(), "CHAT_MESSAGE"), 0);
        QVERIFY(a->isOpen());
    }

    void privateChatReachesOnlySenderAndRecipient() {
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto c = registered(QStringLiteral("dev-c"), QStringLiteral("carol"), QStringLiteral("3333"));
        auto anon = stranger();
        QVERIFY(a && b && c && anon);
        const Headers asAlice{
            {"X-MD-Session", h->login(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1()}};
        // The private line is sent before the public one. Since a link gets its frames in order,
        // carol's first CHAT being the public line proves that the private one was not sent to
        // her.
        QCOMPARE(h->post(QStringLiteral("/chat/send"),
                         Json{{"message", "just for Bob"}, {"recipient_user_id", bob}}, asAlice)
                     .status,
                 200);
        QCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", "for everyone"}}, asAlice).status,
                 200);

        for (WsClient *who : {a.get(), b.get()}) { // the sender's own message comes back too
            const auto first = who->next("CHAT");
            QVERIFY(first);
            JCOMPARE((*first)["message"], "just for Bob");
            JCOMPARE((*first)["user_name"], "alice");
            JCOMPARE((*first)["display_name"], "Dr. Alice");
            JCOMPARE((*first)["recipient_user_id"], bob);
            QVERIFY((*first)["ts"].is_string());
        }
        const auto first = c->next("CHAT"); // the first CHAT carol sees is the public one
        QVERIFY(first);
        JCOMPARE((*first)["message"], "for everyone");
        // A recipient of 0 marks a line for the whole staff; a private line carries the user's id.
        JCOMPARE((*first)["recipient_user_id"], 0);
        QCOMPARE(count(framesUntilAnswered(*anon), "CHAT"), 0); // a stranger hears neither
    }

    void deviceMessagesCarryTheServersSender() {
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto c = registered(QStringLiteral("dev-c"), QStringLiteral("carol"), QStringLiteral("3333"));
        QVERIFY(a && b && c);
        // The frame claims to come from dev-c and from "Impostor". The server must replace both
        // with what it knows of the sending link, and trim the blanks around the text.
        a->sendJson(Json{{"event", "CHAT_MESSAGE"},
                         {"content", "  Room 2 is ready "},
                         {"to_device_id", "dev-b"},
                         {"from_device_id", "dev-c"},
                         {"from_name", "Impostor"}});
        const auto got = b->next("CHAT_MESSAGE");
        QVERIFY(got);
        JCOMPARE((*got)["from_device_id"], "dev-a");
        JCOMPARE((*got)["from_name"], "Dr. Alice");
        JCOMPARE((*got)["content"], "Room 2 is ready");

        // A second message, this one for dev-c, serves as the marker: had the first been copied to
        // carol, it would be the one she finds first.
        a->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "for carol"}, {"to_device_id", "dev-c"}});
        const auto carolsFirst = c->next("CHAT_MESSAGE");
        QVERIFY(carolsFirst);
        JCOMPARE((*carolsFirst)["content"], "for carol"); // the message to dev-b never reached dev-c

        a->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "anyone?"}, {"to_device_id", "dev-gone"}});
        QVERIFY(a->next("ERROR"));
    }

    void toastReplyWithoutDeviceGoesToTheStaffChat() {
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(a && b);
        // An empty to_device_id turns the device message into a line of the staff chat. It arrives
        // as CHAT, with the sender's login name and recipient 0, and not as CHAT_MESSAGE.
        b->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "On my way"}, {"to_device_id", ""}});
        const auto chat = a->next("CHAT");
        QVERIFY(chat);
        JCOMPARE((*chat)["user_name"], "bob");
        JCOMPARE((*chat)["message"], "On my way");
        JCOMPARE((*chat)["recipient_user_id"], 0);
    }

    void unsignedDevicesCannotSendMessages() {
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto anon = stranger();
        QVERIFY(b && anon);
        // Both ways are tried, to a device and to the staff chat, since they are handled
        // differently once accepted.
        anon->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "spam"}, {"to_device_id", "dev-b"}});
        QVERIFY(anon->next("ERROR"));
        anon->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "spam"}, {"to_device_id", ""}});
        QVERIFY(anon->next("ERROR"));
        const Headers asBob{
            {"X-MD-Session", h->login(QStringLiteral("bob"), QStringLiteral("2222")).toLatin1()}};
        // The history is checked as well as the frames, because a refused line that was stored all
        // the same would turn up there later.
        QCOMPARE(h->get(QStringLiteral("/chat/history"), asBob).json.size(), size_t(0));
        for (const Json &f : b->frames())
            QVERIFY(eventOf(f) != "CHAT_MESSAGE" && eventOf(f) != "CHAT");
    }

    void aLinkHearsTheBoardOnlyOnceSignedIn_data() {
        QTest::addColumn<QString>("session"); // what the handshake carries
        QTest::newRow("no session") << QString();
        QTest::newRow("an unknown session") << QString(64, QLatin1Char('f'));
        QTest::newRow("an ended session") << QStringLiteral("ended");
    }
    void aLinkHearsTheBoardOnlyOnceSignedIn() {
        QFETCH(QString, session);
        // An ended session is one the server did issue. Bob logs in, and the change of his PIN by
        // an admin then makes that token invalid before the link uses it.
        if (session == QLatin1String("ended")) {
            session = h->login(QStringLiteral("bob"), QStringLiteral("2222"));
            QCOMPARE(
                h->put(QStringLiteral("/admin/users/%1").arg(bob), Json{{"pin", "9876"}}, h->admin()).status,
                200);
        }
        auto outsider = stranger(session);
        auto member = connectClient(); // signed in by its handshake
        QVERIFY(outsider && member);
        // Every kind of event, the bridge's notes and the staff chat among them.
        QCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}}).status,
                 200);
        QCOMPARE(
            h->send("PUT", QStringLiteral("/rooms/%1/note?note=Mrs.%20G.%20allergic%20to%20latex").arg(op1))
                .status,
            200);
        QCOMPARE(
            h->post(QStringLiteral("/chat/send"), Json{{"message", "Mrs. G. in Op 2 is allergic"}}).status,
            200);
        QCOMPARE(h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", doctor}}).status,
                 200);
        // The member having got every kind of event, PING included, shows that they were really
        // sent. Without this the outsider's silence would prove nothing.
        QVERIFY(member->next("PAGE") && member->next("STICKY_NOTE") && member->next("CHAT") &&
                member->next("BROADCAST_ALL") && member->next("PING"));
        // A single ERROR, as this link has sent nothing before the probe. Not even an INIT or a
        // PING may have come.
        QCOMPARE(eventsOf(framesUntilAnswered(*outsider)), std::vector<std::string>{"ERROR"});

        // Signing in with REGISTER opens the board to it: INIT first, then what happens next.
        const QString token = h->login(QStringLiteral("carol"), QStringLiteral("3333"));
        // The same link is used on, without a new handshake. Its INIT must hold the note written
        // while it could hear nothing, so that it has not missed the state of the board.
        outsider->sendJson(
            Json{{"event", "REGISTER"}, {"device_id", "dev-c"}, {"device_name", "C"}, {"token", str(token)}});
        const auto init = outsider->next("INIT");
        QVERIFY(init);
        JCOMPARE((*init)["rooms"][0]["sticky_note"], "Mrs. G. allergic to latex");
        QCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", "now you hear it"}}).status, 200);
        const auto chat = outsider->next("CHAT");
        QVERIFY(chat);
        JCOMPARE((*chat)["message"], "now you hear it");
    }

    void aSharedPcsDeviceFollowsWhoeverSignedInLast() {
        auto first = registered(QStringLiteral("front-desk"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto elsewhere = registered(QStringLiteral("dev-b2"), QStringLiteral("bob"), QStringLiteral("2222"));
        QVERIFY(first && elsewhere);
        // Carol signs in on the same PC: its id is hers from now on.
        const QString carolToken = h->login(QStringLiteral("carol"), QStringLiteral("3333"));
        // Connecting with Carol's token does not touch the device yet; the REGISTER that follows
        // moves the id from bob to her.
        auto next = connectClient(carolToken);
        QVERIFY(next);
        next->sendJson(Json{{"event", "REGISTER"}, {"device_id", "front-desk"}, {"token", str(carolToken)}});
        QVERIFY(listed(QStringLiteral("front-desk"), QStringLiteral("carol")));

        // Bob's link on that PC is told and dropped; his link on his other PC stays.
        const auto told = first->next("ERROR");
        // The reason comes as an ERROR frame before the link is closed, and it names the new user
        // by display name so that it can be shown on the screen.
        QVERIFY(told);
        JCOMPARE((*told)["detail"], "Signed out: Carol signed in on this PC");
        QTRY_VERIFY(!first->isOpen());
        QCOMPARE(first->socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY(elsewhere->isOpen());
        QCOMPARE(h->server().store().deviceOwner(QStringLiteral("front-desk")), std::optional<qint64>(carol));

        // Direct messages: Carol's reach this PC, Bob's only his other one.
        const Headers asAlice{
            {"X-MD-Session", h->login(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1()}};
        // These lines are addressed to users, not devices, so they show which links the server
        // counts as whose after the change.
        QCOMPARE(h->post(QStringLiteral("/chat/send"),
                         Json{{"message", "for Carol"}, {"recipient_user_id", carol}}, asAlice)
                     .status,
                 200);
        QCOMPARE(h->post(QStringLiteral("/chat/send"),
                         Json{{"message", "for Bob"}, {"recipient_user_id", bob}}, asAlice)
                     .status,
                 200);
        const auto toCarol = next->next("CHAT");
        QVERIFY(toCarol);
        JCOMPARE((*toCarol)["message"], "for Carol");
        const auto toBob = elsewhere->next("CHAT");
        QVERIFY(toBob);
        JCOMPARE((*toBob)["message"], "for Bob");
        // frames() holds everything since this link opened, so a count of 1 covers the line for
        // Bob, which was sent after Carol's.
        QCOMPARE(count(framesUntilAnswered(*next), "CHAT"), 1); // Carol's only: nothing of Bob's came
        QCOMPARE(count(first->frames(), "CHAT"), 0);
    }

    void aLinkWithoutASessionCannotTakeAHeldDevice() {
        // This server lets links without a session in, so the refusal cannot come from the general
        // sign-in check. It has to come from the device being held by bob.
        h = std::make_unique<ServerHarness>([](ServerOptions &o) { o.allowUnauthenticatedChanges = true; });
        h->addUser(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("2222"));
        QVERIFY(!h->signInByDefault(QStringLiteral("bob"), QStringLiteral("2222")).isEmpty());
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto legacy = stranger();
        QVERIFY(b && legacy);
        // Must be set before the frame is sent. It also makes the test fail if the warning does
        // not appear, so the refusal has to be logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("REGISTER of device dev-b .*refused")));
        legacy->sendJson(Json{{"event", "REGISTER"}, {"device_id", "dev-b"}});
        const auto refused = legacy->next("ERROR");
        QVERIFY(refused);
        JCOMPARE((*refused)["about"], "REGISTER");
        JCOMPARE((*refused)["detail"], "This device is registered to another user.");
        QVERIFY(b->isOpen());
    }

    void anUnsignedLinkIsClosedAfterItsGraceTime() {
        // The grace time of 150 ms is several times the ping interval of 20 ms, so a link that was
        // wrongly sent pings would have got some before it closed.
        h = std::make_unique<ServerHarness>([](ServerOptions &o) {
            o.unsignedLinkGrace = std::chrono::milliseconds(150);
            o.pingInterval = std::chrono::milliseconds(20);
        });
        h->addUser(QStringLiteral("dave"), QStringLiteral("Dave"), QStringLiteral("4444"));
        QVERIFY(!h->signInByDefault(QStringLiteral("dave"), QStringLiteral("4444")).isEmpty());
        auto outsider = stranger();
        auto member = connectClient();
        QVERIFY(outsider && member);
        // The spy watches the stranger's link close by itself; the test sends nothing on it.
        QSignalSpy closed(&outsider->socket(), &QWebSocket::disconnected);
        QVERIFY(closed.wait(5000));
        QCOMPARE(outsider->socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY2(outsider->socket().closeReason().startsWith(QLatin1String("Sign in first")),
                 qPrintable(outsider->socket().closeReason()));
        QVERIFY(outsider->frames().empty());
        QVERIFY(member->next("PING") && member->isOpen()); // the signed-in link lives on

        // Signed in within the grace time: kept.
        auto late = stranger();
        QVERIFY(late);
        late->sendJson(
            Json{{"event", "REGISTER"}, {"device_id", "dev-d"}, {"token", str(h->defaultToken())}});
        QVERIFY(late->next("INIT"));
        // Pings serve as the clock: ten more at 20 ms each take about 200 ms, longer than the
        // grace time of 150 ms. The link must still be open then, so signing in has to call off
        // the closing.
        const int pingsBefore = count(late->frames(), "PING");
        QTRY_VERIFY_WITH_TIMEOUT(count(late->frames(), "PING") >= pingsBefore + 10, 5000); // well past 150 ms
        QVERIFY(late->isOpen());
    }

    void olderClientsHearTheBoardWhenLetIn() {
        h = std::make_unique<ServerHarness>([](ServerOptions &o) { o.allowUnauthenticatedChanges = true; });
        const qint64 room = h->addRoom(QStringLiteral("Op 9"));
        const qint64 type = h->addType(QStringLiteral("Checkout"));
        auto older = stranger();
        QVERIFY(older);
        // This link carries no session and has not registered, yet it gets INIT and then the
        // events, because the option opens the board to such links as well.
        QVERIFY(older->next("INIT"));
        QCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", type}}).status,
                 200);
        QVERIFY(older->next("PAGE"));
    }

    void aDirectReplyReachesOnlyItsTwoPeople() {
        auto a = registered(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("1111"));
        auto b = registered(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("2222"));
        auto c = registered(QStringLiteral("dev-c"), QStringLiteral("carol"), QStringLiteral("3333"));
        auto outsider = stranger();
        QVERIFY(a && b && c && outsider);
        // Bob answers Alice's direct message from its notification.
        b->sendJson(
            Json{{"event", "CHAT_MESSAGE"}, {"content", " On my way "}, {"recipient_user_id", alice}});
        for (WsClient *who : {a.get(), b.get()}) {
            const auto reply = who->next("CHAT");
            QVERIFY(reply);
            JCOMPARE((*reply)["user_name"], "bob");
            JCOMPARE((*reply)["message"], "On my way");
            JCOMPARE((*reply)["recipient_user_id"], alice);
        }
        // Carol hears the board, so the marker works for her; the outsider does not and has to be
        // probed with a frame of its own.
        QCOMPARE(count(framesSoFar(*c), "CHAT"), 0);
        QCOMPARE(count(framesUntilAnswered(*outsider), "CHAT"), 0);
        // Stored as a direct line: Carol's history does not hold it, Alice's does.
        QCOMPARE(h->get(QStringLiteral("/chat/history"),
                        h->session(QStringLiteral("carol"), QStringLiteral("3333")))
                     .json.size(),
                 size_t(0));
        QCOMPARE(h->get(QStringLiteral("/chat/history")).json.size(), size_t(1));

        // A negative id, a number given as text and an id that no user has must each be refused
        // with an ERROR.
        for (const Json &wrong : {Json(-1), Json("2"), Json(9999)}) {
            b->sendJson(Json{{"event", "CHAT_MESSAGE"}, {"content", "x"}, {"recipient_user_id", wrong}});
            QVERIFY(b->next("ERROR"));
        }
        // Had a refused line fallen back to the staff chat, carol would have got it. frames() goes
        // back to the start, so this covers the whole test.
        QCOMPARE(count(framesSoFar(*c), "CHAT"), 0);
    }

    void configurationChangesAreAnnounced() {
        auto a = connectClient();
        QVERIFY(a);
        const qint64 lab = h->addRoom(QStringLiteral("Lab"), QStringLiteral("#5D4037"));
        // Each change is followed at once by taking its CONFIG_UPDATE, so that every step checks
        // its own announcement. What the event holds depends on the change: one room, the room
        // list, a deleted id or all the alert types.
        auto added = a->next("CONFIG_UPDATE");
        QVERIFY(added);
        JCOMPARE((*added)["type"], "room");
        JCOMPARE((*added)["data"]["id"], lab);
        JCOMPARE((*added)["data"]["name"], "Lab");

        QCOMPARE(
            h->put(QStringLiteral("/admin/rooms/%1").arg(lab), Json{{"name", "Lab 2"}}, h->admin()).status,
            200);
        auto renamed = a->next("CONFIG_UPDATE");
        QVERIFY(renamed);
        JCOMPARE((*renamed)["data"]["name"], "Lab 2");

        QCOMPARE(h->post(QStringLiteral("/admin/rooms/order"),
                         Json{{"room_ids", Json::array({lab, op2, op1})}}, h->admin())
                     .status,
                 200);
        auto ordered = a->next("CONFIG_UPDATE");
        QVERIFY(ordered);
        // A new order is sent as the whole list of rooms, so clients can replace theirs. The order
        // asked for was Lab 2, Op 2, Op 1, which puts op1 at index 2.
        QCOMPARE((*ordered)["rooms"].size(), size_t(3));
        JCOMPARE((*ordered)["rooms"][0]["name"], "Lab 2");
        JCOMPARE((*ordered)["rooms"][2]["id"], op1);

        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/rooms/%1").arg(lab), {}, h->admin()).status, 200);
        auto deleted = a->next("CONFIG_UPDATE");
        QVERIFY(deleted);
        JCOMPARE((*deleted)["type"], "room_deleted");
        JCOMPARE((*deleted)["room_id"], lab);

        h->addType(QStringLiteral("Checkout"), QStringLiteral("#F9A825"));
        auto types = a->next("CONFIG_UPDATE");
        QVERIFY(types);
        JCOMPARE((*types)["type"], "button_types");
        // The list is complete and not just the addition: the type made in init() comes first, the
        // new one after it.
        QCOMPARE((*types)["button_types"].size(), size_t(2));
        JCOMPARE((*types)["button_types"][1]["label"], "Checkout");

        QCOMPARE(h->post(QStringLiteral("/admin/offer-update"),
                         Json{{"version", "7.6.0"},
                              {"notes", "Faster board"},
                              {"client_url", "https://example.com/c.exe"}},
                         h->admin())
                     .status,
                 200);
        // An offered update has an event of its own, and its three fields must reach the clients
        // unchanged.
        auto offer = a->next("UPDATE_AVAILABLE");
        QVERIFY(offer);
        JCOMPARE((*offer)["version"], "7.6.0");
        JCOMPARE((*offer)["notes"], "Faster board");
        JCOMPARE((*offer)["client_url"], "https://example.com/c.exe");
    }
};

QTEST_GUILESS_MAIN(LiveHubTest)
#include "LiveHubTest.moc"
