// Escalation of unanswered pages and "On my way", against an in-process server whose clock the test
// moves by hand.
#include "LiveHub.h"
#include "ServerHarness.h"

#include <QtTest>

using namespace mendora::server;
using namespace mendora::server::test;

class EscalationTest : public QObject {
    Q_OBJECT

    std::shared_ptr<qint64> clock = std::make_shared<qint64>(0);
    std::unique_ptr<ServerHarness> h;
    std::unique_ptr<WsClient> board;
    qint64 op1 = 0, op2 = 0, emergency = 0, doctor = 0, quiet = 0;
    Headers bob;

    qint64 page(qint64 room, qint64 type) {
        const HttpResult r =
            h->post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", type}});
        return r.status == 200 ? r.json["page_id"].get<qint64>() : -1;
    }
    HttpResult respond(qint64 pageId, const Headers &as = {}) {
        return h->send("POST", QStringLiteral("/pages/%1/respond").arg(pageId), {}, as);
    }
    /// Moves the clock on by whole seconds and lets the server look at its open pages, as its timer does.
    void after(qint64 seconds) {
        *clock += seconds * 1000;
        h->server().checkEscalations();
    }
    /// The PAGE_ESCALATED frames the board has got since the last call, in order; a marker the hub
    /// sends after everything already sent tells when they are all in.
    QList<Json> escalated() {
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        if (!board->next("MARK"))
            return {Json{{"error", "MARK not received"}}};
        QList<Json> out;
        for (; seen < board->frames().size(); ++seen)
            if (board->frames()[seen].value("event", std::string()) == "PAGE_ESCALATED")
                out << board->frames()[seen];
        return out;
    }
    size_t seen = 0; // frames of the board already looked at by escalated()
    void connectBoard() {
        board = std::make_unique<WsClient>();
        seen = 0;
        QVERIFY(board->open(h->wsUrl(), h->defaultToken()));
        QVERIFY(board->next("INIT"));
    }

  private Q_SLOTS:
    void init() {
        *clock = QDateTime(QDate(2025, 3, 12), QTime(9, 0)).toMSecsSinceEpoch();
        h = std::make_unique<ServerHarness>([clock = clock](ServerOptions &o) {
            o.clock = [clock] { return *clock; };
            o.escalationCheck = std::chrono::hours(1); // the test looks when it moves the clock
            o.responsePause = std::chrono::minutes(3);
        });
        op1 = h->addRoom(QStringLiteral("Op 1"));
        op2 = h->addRoom(QStringLiteral("Op 2"));
        const auto type = [this](const char *label, int seconds) {
            const HttpResult r = h->post(
                QStringLiteral("/admin/button_types"),
                Json{{"label", label}, {"color", "#D50000"}, {"escalate_after", seconds}}, h->admin());
            return r.status == 201 ? r.json["id"].get<qint64>() : -1;
        };
        emergency = type("Emergency", 30);
        doctor = type("Doctor Needed", 120);
        quiet = type("Checkout", 0);
        QVERIFY(op1 > 0 && op2 > 0 && emergency > 0 && doctor > 0 && quiet > 0);
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Dr. Alice"), QStringLiteral("1111")) > 0);
        QVERIFY(h->addUser(QStringLiteral("bob"), QStringLiteral("Bob (Assistant)"), QStringLiteral("2222")) >
                0);
        QVERIFY(!h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty());
        bob = h->session(QStringLiteral("bob"), QStringLiteral("2222"));
        connectBoard();
    }
    void cleanup() {
        board.reset();
        h.reset();
    }

    // Level 1 after the type's time, then one a time further on, three at most.
    void anUnansweredPageIsRaisedAtItsTimes() {
        const qint64 id = page(op1, emergency);
        after(29);
        QCOMPARE(escalated().size(), 0);
        for (int level = 1; level <= 3; ++level) {
            after(level == 1 ? 1 : 30);
            const QList<Json> raised = escalated();
            QCOMPARE(raised.size(), 1);
            JCOMPARE(raised[0]["page_id"], id);
            JCOMPARE(raised[0]["room_id"], op1);
            JCOMPARE(raised[0]["room"], "Op 1");
            JCOMPARE(raised[0]["type"], "Emergency");
            JCOMPARE(raised[0]["level"], level);
            JCOMPARE(raised[0]["waited_seconds"], 30 * level);
        }
        after(600);
        QCOMPARE(escalated().size(), 0);
        QCOMPARE(h->server().escalations().level(id), 3);
    }

    // Clearing ends it; a type without a time, a broadcast and a replaced page are never raised.
    void whatIsNeverRaised() {
        const qint64 cleared = page(op1, emergency);
        after(31);
        QCOMPARE(escalated().size(), 1);
        QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(cleared)).status, 200);
        page(op2, quiet);
        after(600);
        QCOMPARE(escalated().size(), 0);

        QCOMPARE(h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", emergency}}).status,
                 200);
        after(600);
        QCOMPARE(escalated().size(), 0);

        // Paged again, the room's newer page takes over: its own type's time counts from its own start.
        page(op1, emergency);
        after(20);
        const qint64 newer = page(op1, doctor);
        after(20);
        QCOMPARE(escalated().size(), 0);
        after(100);
        const QList<Json> raised = escalated();
        QCOMPARE(raised.size(), 1);
        JCOMPARE(raised[0]["page_id"], newer);
        JCOMPARE(raised[0]["waited_seconds"], 120);
    }

    // "On my way": every board hears who, escalation holds off for the pause, then goes on.
    void onMyWayHoldsEscalationBack() {
        const qint64 id = page(op1, emergency);
        after(10);
        const HttpResult answer = respond(id, bob);
        QCOMPARE(answer.status, 200);
        JCOMPARE(answer.json["already_responded"], false);
        const auto heard = board->next("PAGE_RESPONSE");
        QVERIFY(heard);
        JCOMPARE((*heard)["page_id"], id);
        JCOMPARE((*heard)["room_id"], op1);
        JCOMPARE((*heard)["display_name"], "Bob (Assistant)");
        QCOMPARE((*heard)["responders"].size(), size_t(1));

        after(20); // the page's own time has come, but someone is coming
        QCOMPARE(escalated().size(), 0);
        after(159); // 189 s: the pause ends at 190
        QCOMPARE(escalated().size(), 0);
        after(1);
        QList<Json> raised = escalated();
        QCOMPARE(raised.size(), 1);
        JCOMPARE(raised[0]["level"], 1);
        JCOMPARE(raised[0]["waited_seconds"], 190);

        // A second responder is listed beside the first; the same one twice changes nothing.
        after(5);
        const HttpResult second = respond(id);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.json["responders"].size(), size_t(2));
        JCOMPARE(second.json["responders"][0]["display_name"], "Bob (Assistant)");
        JCOMPARE(second.json["responders"][1]["display_name"], "Dr. Alice");
        QVERIFY(board->next("PAGE_RESPONSE"));
        const HttpResult again = respond(id);
        JCOMPARE(again.json["already_responded"], true);
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        QVERIFY(board->next("MARK"));
        QVERIFY(!board->next("PAGE_RESPONSE", 0));

        // History keeps the time to the first "On my way".
        QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(id)).status, 200);
        const Json history = h->get(QStringLiteral("/pages")).json;
        JCOMPARE(history[0]["first_response_seconds"], 10.0);
        JCOMPARE(history[0]["response_seconds"], 195.0);
    }

    void respondRefusals_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown page") << "unknown" << 404;
        QTest::newRow("cleared page") << "cleared" << 409;
        QTest::newRow("no session") << "no session" << 401;
        QTest::newRow("forged session") << "forged" << 401;
    }
    void respondRefusals() {
        QFETCH(QString, which);
        QFETCH(int, status);
        qint64 id = page(op1, emergency);
        Headers as;
        if (which == u"unknown")
            id = 9999;
        else if (which == u"cleared")
            QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(id)).status, 200);
        else if (which == u"no session")
            as = noSession();
        else
            as = {{"X-MD-Session", "forged-session-token"}};
        const HttpResult r = respond(id, as);
        QCOMPARE(r.status, status);
        QVERIFY(r.hasDetail());
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        QVERIFY(board->next("MARK"));
        QVERIFY(!board->next("PAGE_RESPONSE", 0));
    }

    // A snoozed page was seen: it is raised one interval after the snooze ends.
    void aSnoozeHoldsEscalationBack() {
        page(op1, emergency);
        after(10);
        QCOMPARE(h->post(QStringLiteral("/rooms/%1/snooze").arg(op1), Json{{"minutes", 5}}).status, 200);
        after(329); // the snooze ends at 310 s; escalation is due at 340 s
        QCOMPARE(escalated().size(), 0);
        after(1);
        QCOMPARE(escalated().size(), 1);
    }

    // After a restart an open page carries on from the level its age gives, with its responders.
    void escalationOutlivesARestart() {
        const qint64 id = page(op1, emergency);
        after(5);
        QCOMPARE(respond(id, bob).status, 200);
        after(60);
        QCOMPARE(escalated().size(), 0); // held back by the "On my way"
        board.reset();
        h->restart();
        connectBoard();
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        QVERIFY(board->next("MARK"));
        const Json init = board->frames().front();
        JCOMPARE(init["features"], Json::array({"responses", "escalation"}));
        JCOMPARE(init["active_pages"][0]["escalation_level"], 2); // 65 s at 30 s a level
        JCOMPARE(init["active_pages"][0]["responders"][0]["display_name"], "Bob (Assistant)");
        after(119); // 184 s: the "On my way" at 5 s holds it to 185 s
        QCOMPARE(escalated().size(), 0);
        after(1);
        const QList<Json> raised = escalated();
        QCOMPARE(raised.size(), 1);
        JCOMPARE(raised[0]["level"], 3);
    }

    // The time is part of the alert type: kept, checked, and sent to the boards.
    void theEscalationTimeBelongsToTheAlertType() {
        const HttpResult types = h->get(QStringLiteral("/admin/button_types"), h->admin());
        JCOMPARE(types.json[0]["escalate_after"], 30);
        JCOMPARE(types.json[2]["escalate_after"], 0);
        for (const Json &wrong : {Json(-1), Json(3601), Json("30")})
            QCOMPARE(h->put(QStringLiteral("/admin/button_types/%1").arg(doctor),
                            Json{{"escalate_after", wrong}}, h->admin())
                         .status,
                     400);
        QCOMPARE(h->put(QStringLiteral("/admin/button_types/%1").arg(doctor), Json{{"escalate_after", 45}},
                        h->admin())
                     .status,
                 200);
        const auto update = board->next("CONFIG_UPDATE");
        QVERIFY(update);
        JCOMPARE((*update)["button_types"][1]["escalate_after"], 45);
        // Added without one: five minutes.
        const HttpResult added = h->post(QStringLiteral("/admin/button_types"),
                                         Json{{"label", "Lab Needed"}, {"color", "#5D4037"}}, h->admin());
        JCOMPARE(added.json["escalate_after"], 300);
        h->restart();
        JCOMPARE(h->get(QStringLiteral("/admin/button_types"), h->admin()).json[1]["escalate_after"], 45);
    }
};

QTEST_GUILESS_MAIN(EscalationTest)
#include "EscalationTest.moc"
