// A restart keeps everything: board, pages, chat, sessions, snoozes, bridge settings, admin token.

#include "ServerHarness.h"

#include <QDateTime>
#include <QTest>

#include <memory>

using namespace mendora::server;
using namespace mendora::server::test;

// Fills a live server over HTTP, stops and starts it, and looks at what comes back from its store.
// The first test records the server's answers, restarts it and compares the new answers with the
// recorded ones, so the recording must come after the last write and before the restart. The
// second keeps the server up and moves a fake clock to watch sessions expire. The third starts
// from the demo data and checks that a restart does not fill it in again.
class PersistenceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void restartKeepsPagesChatAndBoard() {
        ServerHarness h;
        const qint64 op1 = h.addRoom(QStringLiteral("Op 1"));
        const qint64 op2 = h.addRoom(QStringLiteral("Op 2"));
        const qint64 doctor = h.addType(QStringLiteral("Doctor Needed"));
        QVERIFY(h.addUser(QStringLiteral("alice"), QStringLiteral("Dr. Alice"), QStringLiteral("1111")) > 0);
        QVERIFY(!h.signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty());
        const QByteArray token = h.login(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1();
        QVERIFY(!token.isEmpty());
        const Headers auth{{"X-MD-Session", token}};

        // Two pages are made so that one can be acknowledged and the other left open. After the
        // restart just the open one may appear in a new client's INIT.
        const qint64 cleared =
            h.post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        const qint64 open =
            h.post(QStringLiteral("/pages"), Json{{"room_id", op2}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        QCOMPARE(h.send("POST", QStringLiteral("/pages/%1/acknowledge").arg(cleared)).status, 200);
        QCOMPARE(h.post(QStringLiteral("/chat/send"), Json{{"message", "kept across restarts"}}, auth).status,
                 200);
        QCOMPARE(
            h.put(QStringLiteral("/rooms/%1/status").arg(op2), Json{{"status", "patient_waiting"}}).status,
            200);
        // QString::arg fills the lowest-numbered marker, here %1, so the %20 escapes are left
        // alone and arrive as spaces in the note.
        QCOMPARE(h.send("PUT", QStringLiteral("/rooms/%1/note?note=Allergic%20to%20latex").arg(op2)).status,
                 200);
        // 240 minutes is far longer than the test runs, so the snooze cannot have ended by itself
        // when it is looked for after the restart.
        QCOMPARE(h.post(QStringLiteral("/rooms/%1/snooze").arg(op2), Json{{"minutes", 240}}).status, 200);
        QCOMPARE(h.post(QStringLiteral("/od_bridge/configure"),
                        Json{{"host", "127.0.0.1"},
                             {"port", 1},
                             {"user", "od"},
                             {"password", "pw"},
                             {"database", "opendental"},
                             {"poll_interval", 5},
                             {"show_provider", true},
                             {"auto_alert_on_seated", false},
                             {"auto_clear_on_complete", true},
                             {"operatory_map", {{"1", "Op 1"}}}},
                        auth)
                     .status,
                 200);

        Json bridgeBefore = h.get(QStringLiteral("/od_bridge/status")).json;
        const Json roomsBefore = h.get(QStringLiteral("/rooms")).json;
        const Json pagesBefore = h.get(QStringLiteral("/pages")).json;
        const Json chatBefore = h.get(QStringLiteral("/chat/history"), auth).json;
        const QString adminBefore = h.server().adminToken();

        h.restart();

        JCOMPARE(h.get(QStringLiteral("/rooms")).json, roomsBefore);
        JCOMPARE(h.get(QStringLiteral("/pages")).json, pagesBefore);
        const HttpResult chat = h.get(QStringLiteral("/chat/history"), auth); // the session survives too
        QCOMPARE(chat.status, 200);
        JCOMPARE(chat.json, chatBefore);
        JCOMPARE(chat.json[0]["message"], "kept across restarts");
        QCOMPARE(h.server().adminToken(), adminBefore);
        QVERIFY(!h.login(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty());
        // The bridge's settings come back whole (whether it has reached its database yet may differ).
        Json bridgeAfter = h.get(QStringLiteral("/od_bridge/status")).json;
        // Looping over pointers makes the erasures change the two objects themselves; a loop over
        // values would strip copies and leave the comparison as it was.
        for (Json *bridge : {&bridgeBefore, &bridgeAfter}) {
            bridge->erase("db_connected");
            bridge->erase("db_error");
        }
        JCOMPARE(bridgeAfter, bridgeBefore);
        JCOMPARE(bridgeAfter["configured"], true);
        JCOMPARE(bridgeAfter["operatory_map"], (Json{{"1", "Op 1"}}));
        // Looks at the stored text, not at a route's answer. The match expects compact JSON, with
        // no space after the colon.
        QVERIFY(h.server()
                    .store()
                    .setting(QStringLiteral("od_bridge"))
                    ->contains(QLatin1String("\"password\":\"pw\"")));

        // The recorded answers were shown equal to the new ones above, so these checks hold for
        // both. They rule out two snapshots that match because the data is absent from both. Index
        // 1 is the second room, but the first page made, as newer pages come first.
        JCOMPARE(roomsBefore[1]["status"], "patient_waiting");
        JCOMPARE(roomsBefore[1]["sticky_note"], "Allergic to latex");
        JCOMPARE(pagesBefore[1]["acknowledged"], true);

        WsClient client;
        QVERIFY(client.open(h.wsUrl(), h.defaultToken()));
        const auto init = client.next("INIT");
        QVERIFY(init);
        QCOMPARE((*init)["active_pages"].size(), size_t(1));
        JCOMPARE((*init)["active_pages"][0]["page_id"], open);
        // No snooze was posted after the restart, so this frame has to come from the saved one.
        const auto snooze = client.next("SNOOZE"); // the running snooze is still running
        QVERIFY(snooze);
        JCOMPARE((*snooze)["room_id"], op2);
    }

    void sessionsLastWhileUsedAndExpireOtherwise() {
        // The 64-bit type matters: 25 * day is 2,160,000,000 ms, more than a 32-bit int holds.
        const qint64 day = 24 * 3600 * 1000LL;
        // The server's clock function and the test share this one number, so adding to it moves
        // the server's time.
        auto clock = std::make_shared<qint64>(QDateTime(QDate(2025, 3, 1), QTime(8, 0)).toMSecsSinceEpoch());
        ServerHarness h([clock](ServerOptions &o) {
            o.clock = [clock] { return *clock; };
            o.sessionLifetime = std::chrono::hours(24 * 30);
        });
        QVERIFY(h.addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111")) > 0);
        // Two sign-ins of one user give two sessions that expire separately. The idle one must not
        // be sent before day 45, or it would be renewed too.
        const Headers used{
            {"X-MD-Session", h.login(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1()}};
        const Headers idle{
            {"X-MD-Session", h.login(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1()}};
        *clock += 20 * day;
        QCOMPARE(h.get(QStringLiteral("/chat/history"), used).status, 200); // renewed for 30 more days
        *clock += 25 * day;
        // Day 45 is past the 30 days counted from the sign-in, so a 200 here depends on the
        // renewal at day 20, which reaches day 50.
        QCOMPARE(h.get(QStringLiteral("/chat/history"), used).status, 200);
        QCOMPARE(h.get(QStringLiteral("/chat/history"), idle).status, 401); // 45 days without use
        *clock += 31 * day;
        QCOMPARE(h.get(QStringLiteral("/chat/history"), used).status, 401);
    }

    void demoPracticeIsSeededOnceOnly() {
        ServerHarness h([](ServerOptions &o) { o.demo = true; });
        const HttpResult rooms = h.get(QStringLiteral("/rooms"));
        QCOMPARE(rooms.json.size(), size_t(8));
        JCOMPARE(rooms.json[0]["name"], "Op 1");
        QCOMPARE(h.get(QStringLiteral("/users/list")).json.size(), size_t(5));
        QVERIFY(!h.signInByDefault(QStringLiteral("drpatel"), QStringLiteral("1111")).isEmpty());
        const size_t pages = h.get(QStringLiteral("/pages?limit=1000")).json.size();
        QVERIFY(pages > 0); // two weeks of demo history
        const HttpResult bridge = h.get(QStringLiteral("/od_bridge/status"));
        JCOMPARE(bridge.json["db_connected"], true);
        QVERIFY(!h.get(QStringLiteral("/od_bridge/today")).json["appointments"].empty());

        // Removing a seeded room makes a second seeding visible: the count would no longer be 7
        // after the restart.
        QCOMPARE(h.send("DELETE", QStringLiteral("/admin/rooms/8"), {}, h.admin()).status, 200);
        h.restart();
        QCOMPARE(h.get(QStringLiteral("/rooms")).json.size(), size_t(7)); // not seeded again
        QCOMPARE(h.get(QStringLiteral("/pages?limit=1000")).json.size(), pages);
    }
};

QTEST_GUILESS_MAIN(PersistenceTest)
#include "PersistenceTest.moc"
