// A room paged again while its page waits: the older page is closed as replaced at that moment,
// stays in the history as replaced, and counts in no response time and no waiting page. Against an
// in-process server whose clock the test moves by hand.
#include "LiveHub.h"
#include "ServerHarness.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {
qint64 at(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2025, 3, 12), QTime(hour, minute, second)).toMSecsSinceEpoch();
}
std::string isoAt(qint64 ms) {
    return str(isoTime(ms));
}

// The pages of a file made before pages could be replaced: the tables as that version made them.
const char *const kEarlierSchema[] = {
    "CREATE TABLE rooms(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
    " description TEXT NOT NULL DEFAULT '', color TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'available',"
    " status_since INTEGER, sticky_note TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL DEFAULT 0,"
    " snooze_until INTEGER)",
    "CREATE TABLE button_types(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " label TEXT NOT NULL UNIQUE, color TEXT NOT NULL, icon TEXT NOT NULL DEFAULT '',"
    " position INTEGER NOT NULL DEFAULT 0, escalate_after INTEGER NOT NULL DEFAULT 300)",
    "CREATE TABLE pages(id INTEGER PRIMARY KEY AUTOINCREMENT, room_id INTEGER NOT NULL,"
    " room_name TEXT NOT NULL, room_color TEXT NOT NULL, button_type_id INTEGER NOT NULL,"
    " label TEXT NOT NULL, color TEXT NOT NULL, created_at INTEGER NOT NULL, acknowledged_at INTEGER,"
    " broadcast INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX pages_by_time ON pages(created_at)",
    "CREATE INDEX pages_open ON pages(room_id, id) WHERE acknowledged_at IS NULL",
    "CREATE TABLE page_responses(page_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " display_name TEXT NOT NULL, responded_at INTEGER NOT NULL, PRIMARY KEY(page_id, user_id))",
    "INSERT INTO rooms(id, name, color, position) VALUES(1, 'Op 1', '#111111', 1), (2, 'X-Ray', '#222222', "
    "2)",
    "INSERT INTO button_types(id, label, color, position) VALUES(1, 'Doctor Needed', '#C62828', 1)",
};

/// A row of the earlier file's pages: its room, when it was raised, and when it was cleared.
struct EarlierPage {
    qint64 id;
    qint64 roomId;
    qint64 createdAt;
    std::optional<qint64> acknowledgedAt;
};
} // namespace

class ReplacedPagesTest : public QObject {
    Q_OBJECT

    std::shared_ptr<qint64> clock = std::make_shared<qint64>(0);
    std::unique_ptr<ServerHarness> h;
    std::unique_ptr<WsClient> board;
    qint64 xray = 0, op1 = 0, doctor = 0;
    Headers bob;

    void startAt(qint64 when, const std::function<void(const QString &dataDir)> &beforeFirstStart = {}) {
        *clock = when;
        auto first = std::make_shared<bool>(true);
        h = std::make_unique<ServerHarness>([clock = clock, first, beforeFirstStart](ServerOptions &o) {
            o.clock = [clock] { return *clock; };
            o.escalationCheck = std::chrono::hours(1);
            if (*first && beforeFirstStart)
                beforeFirstStart(o.dataDir);
            *first = false;
        });
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Dr. Alice"), QStringLiteral("1111")) > 0);
        QVERIFY(h->addUser(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("2222")) > 0);
        QVERIFY(!h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty());
        bob = h->session(QStringLiteral("bob"), QStringLiteral("2222"));
        connectBoard();
    }
    void connectBoard() {
        board = std::make_unique<WsClient>();
        seen = 0;
        QVERIFY(board->open(h->wsUrl(), h->defaultToken()));
        QVERIFY(board->next("INIT"));
    }
    void setUpBoard() {
        xray = h->addRoom(QStringLiteral("X-Ray"));
        op1 = h->addRoom(QStringLiteral("Op 1"));
        doctor = h->addType(QStringLiteral("Doctor Needed"));
        QVERIFY(xray > 0 && op1 > 0 && doctor > 0);
    }
    qint64 page(qint64 room) {
        const HttpResult r =
            h->post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", doctor}});
        return r.status == 200 ? r.json["page_id"].get<qint64>() : -1;
    }
    HttpResult clear(qint64 pageId) {
        return h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(pageId));
    }
    void after(qint64 seconds) { *clock += seconds * 1000; }
    /// The ACK frames the board has got since the last call, in order.
    QList<Json> acks() {
        h->server().hub().broadcast(Json{{"event", "MARK"}});
        if (!board->next("MARK"))
            return {Json{{"error", "MARK not received"}}};
        QList<Json> out;
        for (; seen < board->frames().size(); ++seen)
            if (board->frames()[seen].value("event", std::string()) == "ACK")
                out << board->frames()[seen];
        return out;
    }
    size_t seen = 0;
    /// The history's page of this id.
    Json historyOf(qint64 pageId) {
        for (const Json &p : h->get(QStringLiteral("/pages")).json)
            if (p["page_id"] == pageId)
                return p;
        return nullptr;
    }
    /// The open pages a board that connects now is given.
    Json activePages() {
        WsClient other;
        if (!other.open(h->wsUrl(), h->defaultToken()))
            return nullptr;
        const auto init = other.next("INIT");
        return init ? (*init)["active_pages"] : Json(nullptr);
    }
    Json summary() { return h->get(QStringLiteral("/analytics/summary")).json; }
    static bool saysWaiting(const Json &insights) {
        for (const Json &line : insights)
            if (qstr(line.get<std::string>()).contains(QLatin1String("waiting more than")))
                return true;
        return false;
    }

  private Q_SLOTS:
    void cleanup() {
        board.reset();
        h.reset();
    }

    // A room deleted while its page waits: the page is closed with it, as replaced at that moment.
    // It stays in the history under the room's name, and counts as waiting nowhere.
    void aRoomDeletedWhileItsPageWaits() {
        startAt(at(9, 0));
        setUpBoard();
        const qint64 orphan = page(op1);
        const qint64 other = page(xray);
        QVERIFY(orphan > 0 && other > 0);
        QVERIFY(acks().isEmpty());
        after(5 * 60);
        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/rooms/%1").arg(op1), {}, h->admin()).status, 200);

        const QList<Json> heard = acks();
        QCOMPARE(heard.size(), 1);
        JCOMPARE(heard[0]["page_id"], orphan);
        JCOMPARE(heard[0]["room_id"], op1);
        JCOMPARE(heard[0]["replaced"], true);
        JCOMPARE(heard[0]["replaced_at"], isoAt(at(9, 5)));

        after(15 * 60); // 9:20: the other room's page has waited 20 minutes, and only it
        const Json active = activePages();
        QCOMPARE(active.size(), size_t(1));
        JCOMPARE(active[0]["page_id"], other);
        JCOMPARE(summary()["insights"].back(),
                 "1 page is waiting more than 10 minutes without being cleared.");
        const Json kept = historyOf(orphan);
        JCOMPARE(kept["room"], "Op 1");
        JCOMPARE(kept["replaced"], true);
        JCOMPARE(kept["replaced_at"], isoAt(at(9, 5)));
        JCOMPARE(kept["acknowledged"], false);
        JCOMPARE(kept["response_seconds"], nullptr);

        // A room without a waiting page is deleted without a word about pages.
        QCOMPARE(clear(other).status, 200);
        acks();
        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/rooms/%1").arg(xray), {}, h->admin()).status, 200);
        QVERIFY(acks().isEmpty());
        JCOMPARE(activePages(), Json::array());
        QVERIFY(!saysWaiting(summary()["insights"]));
    }

    // A morning page forgotten and the room paged again at 9:12: one page waits, and clearing it
    // at 9:23 answers the newer page in 11 minutes, not the older one in 23.
    void aRoomPagedTwiceAndClearedOnce() {
        startAt(at(9, 0));
        setUpBoard();
        const qint64 older = page(xray);
        after(12 * 60);
        const qint64 newer = page(xray);
        QVERIFY(older > 0 && newer > older);

        // Every board hears that the older page is closed, at the moment it was replaced.
        QList<Json> heard = acks();
        QCOMPARE(heard.size(), 1);
        JCOMPARE(heard[0]["page_id"], older);
        JCOMPARE(heard[0]["room_id"], xray);
        JCOMPARE(heard[0]["replaced"], true);
        JCOMPARE(heard[0]["replaced_at"], isoAt(at(9, 12)));
        JCOMPARE(heard[0]["acknowledged_at"], nullptr);

        after(11 * 60); // 9:23: the newer page has waited 11 minutes, the older one 23
        const Json active = activePages();
        QCOMPARE(active.size(), size_t(1));
        JCOMPARE(active[0]["page_id"], newer);
        const Json waiting = summary()["insights"];
        JCOMPARE(waiting.back(), "1 page is waiting more than 10 minutes without being cleared.");

        const HttpResult cleared = clear(newer);
        QCOMPARE(cleared.status, 200);
        JCOMPARE(cleared.json["acknowledged_at"], isoAt(at(9, 23)));
        heard = acks();
        QCOMPARE(heard.size(), 1); // the newer page only: the older one was closed before
        JCOMPARE(heard[0]["page_id"], newer);
        JCOMPARE(heard[0]["acknowledged_at"], isoAt(at(9, 23)));

        // The history keeps both: the newer one cleared with its own age, the older one replaced.
        const Json newest = historyOf(newer);
        JCOMPARE(newest["acknowledged"], true);
        JCOMPARE(newest["response_seconds"], 660.0);
        JCOMPARE(newest["replaced"], false);
        JCOMPARE(newest["replaced_at"], nullptr);
        const Json replaced = historyOf(older);
        JCOMPARE(replaced["replaced"], true);
        JCOMPARE(replaced["replaced_at"], isoAt(at(9, 12)));
        JCOMPARE(replaced["acknowledged"], false);
        JCOMPARE(replaced["acknowledged_at"], nullptr);
        JCOMPARE(replaced["response_seconds"], nullptr);
        JCOMPARE(replaced["created_at"], isoAt(at(9, 0)));
        // Every key an older client reads is still there, in its place.
        std::vector<std::string> keys;
        for (const auto &[key, value] : replaced.items())
            keys.push_back(key);
        JCOMPARE(keys, (std::vector<std::string>{"id", "page_id", "room_id", "room", "button_type_id", "type",
                                                 "color", "created_at", "acknowledged", "acknowledged_at",
                                                 "response_seconds", "broadcast", "first_response_at",
                                                 "first_response_seconds", "replaced", "replaced_at"}));

        const Json figures = summary();
        JCOMPARE(figures["avg_response_seconds"],
                 (Json::array({Json{{"name", "X-Ray"}, {"avg_seconds", 660.0}, {"total", 1}}})));
        QVERIFY(!saysWaiting(figures["insights"]));
        JCOMPARE(figures["today"], 2); // both were sent
        JCOMPARE(figures["pages_per_room"][0]["count"], 2);
        QCOMPARE(activePages().size(), size_t(0));
    }

    // Three mornings of a page paged again after ten minutes and then cleared in one: each room's
    // figures are those of the newer pages alone. Counting the replaced pages, X-Ray's average
    // would be 6 minutes, a bottleneck ("Staffing needed"), and its "On my way" median 25 s.
    void theAveragesLeaveReplacedPagesOut() {
        startAt(at(8, 0));
        setUpBoard();
        for (int round = 0; round < 3; ++round) {
            *clock = at(8 + round, 0);
            const qint64 forgotten = page(xray);
            after(30);
            QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/respond").arg(forgotten), {}, bob).status,
                     200);
            after(10 * 60 - 30);
            const qint64 again = page(xray);
            after(20);
            QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/respond").arg(again), {}, bob).status, 200);
            after(40);
            QCOMPARE(clear(again).status, 200);
            // Op 1 pages once and is cleared in 90 s: a room whose figures nothing replaced.
            const qint64 once = page(op1);
            after(90);
            QCOMPARE(clear(once).status, 200);
        }
        *clock = at(12, 0);
        const Json s = summary();
        JCOMPARE(s["avg_response_seconds"],
                 (Json::array({Json{{"name", "X-Ray"}, {"avg_seconds", 60.0}, {"total", 3}},
                               Json{{"name", "Op 1"}, {"avg_seconds", 90.0}, {"total", 3}}})));
        JCOMPARE(s["bottlenecks"], Json::array());
        JCOMPARE(s["median_on_my_way_seconds"],
                 (Json::array({Json{{"name", "X-Ray"}, {"median_seconds", 20.0}, {"answered", 3}}})));
        QStringList insights;
        for (const Json &line : s["insights"])
            insights << qstr(line.get<std::string>());
        QVERIFY2(insights.contains(
                     QStringLiteral("Fastest response: X-Ray (avg 1.0 min). Slowest: Op 1 (avg 1.5 min).")),
                 qPrintable(insights.join(u'\n')));
    }

    // A clear meant for the older page (sent before its board heard of the newer one) leaves the
    // newer page waiting; "On my way" to a replaced page is refused.
    void aReplacedPageStaysClosed() {
        startAt(at(9, 0));
        setUpBoard();
        const qint64 older = page(xray);
        after(5);
        const qint64 newer = page(xray);
        QCOMPARE(acks().size(), 1);

        const HttpResult late = clear(older);
        QCOMPARE(late.status, 200);
        JCOMPARE(late.json["replaced"], true);
        JCOMPARE(late.json["replaced_at"], isoAt(at(9, 0, 5)));
        QCOMPARE(acks().size(), 0);
        JCOMPARE(historyOf(older)["acknowledged"], false);
        const Json active = activePages();
        QCOMPARE(active.size(), size_t(1));
        JCOMPARE(active[0]["page_id"], newer);

        const HttpResult coming = h->send("POST", QStringLiteral("/pages/%1/respond").arg(older), {}, bob);
        QCOMPARE(coming.status, 409);
        QVERIFY(coming.hasDetail());
    }

    // A broadcast takes every room's page's place as well; the announcement's own clear is its age.
    void aBroadcastReplacesTheOpenPages() {
        startAt(at(9, 0));
        setUpBoard();
        const qint64 waiting = page(op1);
        after(60);
        const HttpResult sent =
            h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", doctor}});
        QCOMPARE(sent.status, 200);
        const QList<Json> heard = acks();
        QCOMPARE(heard.size(), 1);
        JCOMPARE(heard[0]["page_id"], waiting);
        JCOMPARE(heard[0]["replaced"], true);
        QCOMPARE(activePages().size(), size_t(2));
        after(30);
        for (const Json &p : sent.json["pages"])
            QCOMPARE(clear(p["page_id"].get<qint64>()).status, 200);
        JCOMPARE(summary()["avg_response_seconds"],
                 (Json::array({Json{{"name", "X-Ray"}, {"avg_seconds", 30.0}, {"total", 1}},
                               Json{{"name", "Op 1"}, {"avg_seconds", 30.0}, {"total", 1}}})));
        JCOMPARE(historyOf(waiting)["replaced_at"], isoAt(at(9, 1)));
    }

    // A file of the earlier version opens: the pages it left open behind a newer page of their room,
    // and those it closed only with that newer page, are replaced at the newer page's time.
    void anEarlierDatabaseOpensAndIsMigrated() {
        const std::vector<EarlierPage> rows = {
            {1, 1, at(7, 0), at(7, 1)},   // Op 1, cleared before the next page: stays as it was
            {2, 1, at(8, 0), at(8, 30)},  // Op 1, closed with the next one: replaced at 8:20
            {3, 1, at(8, 20), at(8, 30)}, // Op 1, cleared in 10 minutes
            {4, 2, at(9, 0), {}},         // X-Ray, left open behind the next one: replaced at 9:12
            {5, 2, at(9, 12), {}},        // X-Ray, waiting
        };
        startAt(at(9, 30), [&rows](const QString &dataDir) {
            const QString name = QStringLiteral("earlier-version");
            {
                QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                d.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("mendora.sqlite")));
                QVERIFY(d.open());
                QSqlQuery q(d);
                for (const char *sql : kEarlierSchema)
                    QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
                for (const EarlierPage &p : rows) {
                    QVERIFY(q.prepare(QStringLiteral(
                        "INSERT INTO pages(id, room_id, room_name, room_color, button_type_id, label, color,"
                        " created_at, acknowledged_at) VALUES(?, ?, ?, '#111111', 1, 'Doctor Needed', "
                        "'#C62828',"
                        " ?, ?)")));
                    q.addBindValue(p.id);
                    q.addBindValue(p.roomId);
                    q.addBindValue(p.roomId == 1 ? QStringLiteral("Op 1") : QStringLiteral("X-Ray"));
                    q.addBindValue(p.createdAt);
                    q.addBindValue(p.acknowledgedAt ? QVariant(*p.acknowledgedAt) : QVariant());
                    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                }
                // Someone said "On my way" to the page that was left open.
                QVERIFY(q.exec(
                    QStringLiteral("INSERT INTO page_responses VALUES(4, 1, 'Bob', %1)").arg(at(9, 0, 30))));
                d.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        doctor = 1;

        const auto check = [this] {
            const Json byId = [this] {
                Json out = Json::object();
                for (const Json &p : h->get(QStringLiteral("/pages")).json)
                    out[std::to_string(p["page_id"].get<qint64>())] = p;
                return out;
            }();
            QCOMPARE(byId.size(), size_t(5));
            JCOMPARE(byId["1"]["replaced"], false);
            JCOMPARE(byId["1"]["response_seconds"], 60.0);
            JCOMPARE(byId["2"]["replaced_at"], isoAt(at(8, 20)));
            JCOMPARE(byId["2"]["acknowledged"], false);
            JCOMPARE(byId["2"]["response_seconds"], nullptr);
            JCOMPARE(byId["3"]["response_seconds"], 600.0);
            JCOMPARE(byId["4"]["replaced_at"], isoAt(at(9, 12)));
            JCOMPARE(byId["4"]["first_response_seconds"], 30.0); // kept in the history
            JCOMPARE(byId["5"]["replaced"], false);
        };
        check();
        const Json active = activePages();
        QCOMPARE(active.size(), size_t(1));
        JCOMPARE(active[0]["page_id"], 5);
        const Json s = summary();
        JCOMPARE(s["avg_response_seconds"],
                 (Json::array({Json{{"name", "Op 1"}, {"avg_seconds", 330.0}, {"total", 2}}})));
        JCOMPARE(s["median_on_my_way_seconds"], Json::array());
        JCOMPARE(s["insights"].back(), "1 page is waiting more than 10 minutes without being cleared.");

        // Migrated once: a restart reads the same, and the room is paged and cleared as any other.
        board.reset();
        h->restart();
        check();
        QCOMPARE(clear(5).status, 200);
        JCOMPARE(historyOf(5)["response_seconds"], 1080.0);
        const qint64 next = page(2);
        QVERIFY(next > 5);
        JCOMPARE(historyOf(next)["replaced"], false);
    }
};

QTEST_GUILESS_MAIN(ReplacedPagesTest)
#include "ReplacedPagesTest.moc"
