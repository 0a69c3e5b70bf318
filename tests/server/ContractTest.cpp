// The HTTP contract: each route's answer shape and status codes, and refusals that change nothing.

#include "ServerHarness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {
// The type test comes first because get<std::string>() throws on a JSON null or number. With it, a
// timestamp that is still null, such as status_since of an untouched room, makes this false
// instead of ending the test with an exception.
bool isIso(const Json &v) {
    return v.is_string() && QDateTime::fromString(qstr(v.get<std::string>()), Qt::ISODateWithMs).isValid();
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each of its rows, so every row starts on a new server. Tests may therefore rely on counts
// such as "exactly one page" and need not undo what they changed. A slot whose name ends in _data
// only fills the table for its namesake and runs before init().
class ContractTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ServerHarness> h;
    qint64 op1 = 0, op2 = 0, doctor = 0, checkout = 0, alice = 0, bob = 0;

  private Q_SLOTS:
    // The order of these calls matters. Op 1 is added before Op 2 and alice before bob, and later
    // tests read Op 2 and Bob as element [1] of the lists. Some tables also write the id 1 into a
    // path or body and count on the first room and the first type having it in a new database. The
    // lower-case "#1565c0" gives the colour normalisation something to do.
    void init() {
        h = std::make_unique<ServerHarness>();
        op1 = h->addRoom(QStringLiteral("Op 1"), QStringLiteral("#1565c0"));
        op2 = h->addRoom(QStringLiteral("Op 2"), QStringLiteral("#2E7D32"));
        doctor = h->addType(QStringLiteral("Doctor Needed"), QStringLiteral("#C62828"));
        checkout = h->addType(QStringLiteral("Checkout"), QStringLiteral("#F9A825"));
        alice = h->addUser(QStringLiteral("alice"), QStringLiteral("Dr. Alice"), QStringLiteral("1234"));
        bob = h->addUser(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("5678"));
        // A failed check in init() makes Qt Test skip the test function, so a setup that went
        // wrong shows up here and not as a puzzling 404 later on.
        QVERIFY(op1 > 0 && op2 > 0 && doctor > 0 && checkout > 0 && alice > 0 && bob > 0);
        // From here on, a request that names no session of its own goes out as alice, who is staff
        // and not an administrator. Tests that need a stranger pass noSession() or an empty
        // X-MD-Session header to keep her session out.
        QVERIFY(!h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1234")).isEmpty());
    }
    // This also runs after a failed test, so the server is gone before the next init() starts
    // another.
    void cleanup() { h.reset(); }

    void roomsListsTheBoardInOrder() {
        const HttpResult r = h->get(QStringLiteral("/rooms"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.is_array());
        QCOMPARE(r.json.size(), size_t(2));
        const Json &room = r.json[0];
        // The loop below compares key by key in the order of the answer, so the order of the
        // members is part of the contract and not just their presence. Moving "color" ahead of
        // "name" would fail here.
        const std::vector<std::string> keys = {"id",     "name",         "description", "color",
                                               "status", "status_since", "sticky_note"};
        size_t i = 0;
        for (const auto &[key, value] : room.items())
            JCOMPARE(key, keys[i++]);
        JCOMPARE(room["id"], Json(op1));
        JCOMPARE(room["name"], Json("Op 1"));
        JCOMPARE(room["color"], Json("#1565C0")); // normalised upper case
        JCOMPARE(room["status"], Json("available"));
        // A room whose status was never set has no start time, so the member is present but null.
        // statusChangeIsStoredWithItsTime covers the other half, where it becomes a timestamp.
        QVERIFY(room["status_since"].is_null());
        JCOMPARE(r.json[1]["name"], Json("Op 2"));
    }

    // Rooms can be listed without signing in, but then the answer is cut down to four members. The
    // note is written first so that there is something to leak; with an empty note the search
    // through the body would prove nothing.
    void withoutASessionRoomsNameOnlyTheRooms() {
        // arg() replaces the lowest-numbered marker only. That is %1 here, so the %20 in the note
        // survives as an encoded space and the server receives "Mrs. G.".
        QCOMPARE(h->send("PUT", QStringLiteral("/rooms/%1/note?note=Mrs.%20G.").arg(op1)).status, 200);
        const HttpResult r = h->get(QStringLiteral("/rooms"), noSession());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.size(), size_t(2));
        for (const Json &room : r.json) {
            std::vector<std::string> keys;
            for (const auto &[key, value] : room.items())
                keys.push_back(key);
            // The whole key list is compared, so a member newly added to the sessionless answer
            // fails here until someone decides that strangers may see it.
            QCOMPARE(keys, (std::vector<std::string>{"id", "name", "description", "color"}));
        }
        QVERIFY(!r.body.contains("Mrs. G."));
        JCOMPARE(h->get(QStringLiteral("/rooms")).json[0]["sticky_note"], "Mrs. G."); // signed in: all of it
    }

    // The rows carry placeholders such as {op1} because this function runs before init(), when the
    // ids do not exist yet. The test fills them in once its server is up. "open" marks routes that
    // answer without a session, and signedInStatus is what alice gets for the same request.
    void everyRouteButTheSignInPathNeedsASession_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("signedInStatus");
        // The row name is built from method and path, for example "GET /rooms", so a failure names
        // the route. A second row with the same method and path would get the same name.
        const auto row = [](const char *method, const QString &path, const QByteArray &body, bool open,
                            int status) {
            QTest::addRow("%s %s", method, qPrintable(path))
                << QByteArray(method) << path << body << open << status;
        };
        row("GET", QStringLiteral("/rooms"), {}, true, 200);
        row("GET", QStringLiteral("/users/list"), {}, true, 200);
        row("POST", QStringLiteral("/users/login"), R"({"username":"bob","pin":"5678"})", true, 200);
        row("GET", QStringLiteral("/"), {}, false, 200);
        // The path has to name alice herself, since the signed-in request is sent with her session
        // and renaming another user answers 403.
        row("PUT", QStringLiteral("/users/{alice}"), R"({"display_name":"Dr. A"})", false, 200);
        row("POST", QStringLiteral("/pages"), R"({"room_id":{op1},"button_type_id":{doctor}})", false, 200);
        row("GET", QStringLiteral("/pages?limit=500"), {}, false, 200);
        row("POST", QStringLiteral("/pages/{page}/acknowledge"), {}, false, 200);
        row("POST", QStringLiteral("/pages/broadcast-all"), R"({"button_type_id":{doctor}})", false, 200);
        row("POST", QStringLiteral("/rooms/{op1}/snooze"), R"({"minutes":5})", false, 200);
        row("PUT", QStringLiteral("/rooms/{op1}/status"), R"({"status":"doctor_exam"})", false, 200);
        row("PUT", QStringLiteral("/rooms/{op1}/note?note=x"), {}, false, 200);
        row("GET", QStringLiteral("/chat/history?limit=200"), {}, false, 200);
        row("POST", QStringLiteral("/chat/send"), R"({"message":"hi"})", false, 200);
        row("GET", QStringLiteral("/analytics/summary"), {}, false, 200);
        row("GET", QStringLiteral("/od_bridge/status"), {}, false, 200);
        row("GET", QStringLiteral("/od_bridge/today"), {}, false, 200);
        row("POST", QStringLiteral("/od_bridge/configure"), R"({"host":"  "})", false, 200);
        // The port is one that nothing listens on, yet the expected status is 200: the route
        // reports an unreachable database inside its answer and not through the HTTP status.
        row("POST", QStringLiteral("/od_bridge/test"), R"({"host":"127.0.0.1","port":{closed}})", false, 200);
    }
    void everyRouteButTheSignInPathNeedsASession() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, open);
        QFETCH(int, signedInStatus);
        // This page gives {page} a real id, so the acknowledge row cannot end in a 404, and it
        // puts an entry into the history that the before and after comparison looks at.
        const HttpResult paged =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op2}, {"button_type_id", doctor}});
        QCOMPARE(paged.status, 200);
        quint16 closedPort = 0;
        {
            // Port 0 lets the system choose a free port. The probe is destroyed at the end of this
            // block, which closes the port again while its number stays in closedPort.
            QTcpServer probe; // a port nothing listens on once it is closed
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        // Takes the text by value and replaces each placeholder in that copy; text without
        // placeholders comes back as it was. If alice has id 1, "/users/{alice}" becomes
        // "/users/1".
        const auto fill = [&](QString text) {
            return text.replace(QLatin1String("{alice}"), QString::number(alice))
                .replace(QLatin1String("{op1}"), QString::number(op1))
                .replace(QLatin1String("{doctor}"), QString::number(doctor))
                .replace(QLatin1String("{page}"), QString::number(paged.json["page_id"].get<qint64>()))
                .replace(QLatin1String("{closed}"), QString::number(closedPort));
        };
        path = fill(path);
        body = fill(QString::fromUtf8(body)).toUtf8();
        // What a refused request must leave as it was.
        const auto board = [&] {
            // Read with alice's session, since pages, chat and bridge status are closed to
            // strangers. The snapshot covers what the listed routes can change: rooms with notes
            // and status, pages, chat, user names and bridge settings.
            return Json{{"rooms", h->get(QStringLiteral("/rooms")).json},
                        {"pages", h->get(QStringLiteral("/pages?limit=1000")).json},
                        {"chat", h->get(QStringLiteral("/chat/history")).json},
                        {"users", h->get(QStringLiteral("/users/list")).json},
                        {"bridge", h->get(QStringLiteral("/od_bridge/status")).json}};
        };
        const Json before = board();
        // Two kinds of stranger are tried: one who sends no session and one who sends a
        // 64-character token that no login ever gave out. Both must get the same treatment, so a
        // made-up token gains nothing over none.
        for (const Headers &stranger : {noSession(), Headers{{"X-MD-Session", QByteArray(64, 'f')}}}) {
            const HttpResult r = h->send(method, path, body, stranger);
            if (open) {
                // An open route must also answer the forged token, so a client holding a stale
                // session can still list the rooms and sign in again.
                QVERIFY2(r.status < 400, qPrintable(QString::number(r.status)));
            } else {
                QCOMPARE(r.status, 401);
                QVERIFY(r.hasDetail());
            }
        }
        // This has to come before the signed-in request below, which is meant to change things.
        // Requests to open routes were carried out, so the comparison is left to the refused ones.
        if (!open)
            JCOMPARE(board(), before);
        // The same request with alice's session shows that the 401 came from the missing session
        // and not from a bad path or body. Without it, a misspelt row would pass as "refused".
        const HttpResult r = h->send(method, path, body);
        QVERIFY2(r.status == signedInStatus, r.body.constData());
    }

    void usersListHasIdsNamesAndNoSecrets() {
        const HttpResult r = h->get(QStringLiteral("/users/list"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.size(), size_t(2));
        // Comparing the whole object means that any further member, harmless or not, fails the
        // test. The text search after it covers the rest of the body, including bob's entry.
        JCOMPARE(r.json[0], (Json{{"id", alice}, {"user_name", "alice"}, {"display_name", "Dr. Alice"}}));
        QVERIFY(!r.body.contains("pin"));
    }

    // The display name sent along is ignored: the answer carries the stored "Dr. Alice", so
    // signing in cannot rename anybody.
    void loginAnswersASessionToken() {
        const HttpResult r =
            h->post(QStringLiteral("/users/login"),
                    Json{{"username", "alice"}, {"pin", "1234"}, {"display_name", "ignored"}});
        QCOMPARE(r.status, 200);
        JCOMPARE(r.json["id"], Json(alice));
        JCOMPARE(r.json["username"], Json("alice"));
        JCOMPARE(r.json["display_name"], Json("Dr. Alice"));
        const QString token = qstr(r.json["token"].get<std::string>());
        // If the token is written in hex, each character holds 4 bits and 32 characters make 32 x
        // 4 = 128 bits. A denser alphabet gives more for the same length.
        QVERIFY2(token.size() >= 32, "at least 128 bits of token");
        QVERIFY(token != h->login(QStringLiteral("alice"), QStringLiteral("1234"))); // fresh every time
    }

    // Two kinds of refusal are told apart: well-formed credentials that do not match answer 401,
    // and a body of the wrong shape answers 400. A wrong PIN and an unknown name share the 401, so
    // the status does not reveal which names exist.
    void loginRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong pin") << QByteArray(R"({"username":"alice","pin":"9999","display_name":"A"})")
                                   << 401;
        QTest::newRow("unknown user")
            << QByteArray(R"({"username":"zed","pin":"1234","display_name":"Z"})") << 401;
        // A PIN has to be text even when its digits are right. A number could not keep leading
        // zeros: "0123" would turn into 123.
        QTest::newRow("pin as number") << QByteArray(R"({"username":"alice","pin":1234})") << 400;
        QTest::newRow("no pin") << QByteArray(R"({"username":"alice"})") << 400;
        QTest::newRow("not json") << QByteArray("username=alice&pin=1234") << 400;
        QTest::newRow("list") << QByteArray(R"(["alice","1234"])") << 400;
    }
    void loginRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Sent as raw bytes through send(), because some rows are not JSON at all and could not be
        // passed as a Json value.
        const HttpResult r = h->send("POST", QStringLiteral("/users/login"), body);
        QCOMPARE(r.status, status);
        QVERIFY(r.hasDetail());
        QVERIFY(!r.json.contains("token"));
    }

    // Failures are counted per name. Five wrong PINs answer 401 one after the other, and the sixth
    // attempt gets 429 although its PIN is right, so the lock is checked before the PIN can help.
    // Alice signs in from the same machine straight afterwards, which shows that the lock does not
    // follow the caller.
    void repeatedWrongPinsLockTheNameForAWhile() {
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                h->send("POST", QStringLiteral("/users/login"), R"({"username":"bob","pin":"0000"})").status,
                401);
        QCOMPARE(h->send("POST", QStringLiteral("/users/login"), R"({"username":"bob","pin":"5678"})").status,
                 429);
        QVERIFY(!h->login(QStringLiteral("alice"), QStringLiteral("1234")).isEmpty()); // others unaffected
    }

    // The answer spells out the room's name and the type's label and colour, so a client can show
    // the page without looking up the two ids it sent. A new page starts unacknowledged.
    void pageIsStoredAndAnswered() {
        const HttpResult r =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op2}, {"button_type_id", doctor}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json["page_id"].is_number_integer());
        JCOMPARE(r.json["room"], Json("Op 2"));
        JCOMPARE(r.json["type"], Json("Doctor Needed"));
        JCOMPARE(r.json["color"], Json("#C62828"));
        QVERIFY(isIso(r.json["created_at"]));
        JCOMPARE(r.json["acknowledged"], Json(false));
    }

    // A body of the wrong shape or type answers 400; a proper body that names something that does
    // not exist answers 404. The last two rows use the existing id 1 for the other member, so just
    // one of the two lookups can be the cause.
    void pageRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("empty") << QByteArray() << 400;
        QTest::newRow("truncated") << QByteArray(R"({"room_id":1,)") << 400;
        QTest::newRow("array") << QByteArray("[1,1]") << 400;
        QTest::newRow("room id as text") << QByteArray(R"({"room_id":"1","button_type_id":1})") << 400;
        QTest::newRow("room id fraction") << QByteArray(R"({"room_id":1.5,"button_type_id":1})") << 400;
        // JSON true must not be taken for the number 1, which would page the first room. The same
        // goes for "1" as text and for 1.5, which must not be cut down to 1.
        QTest::newRow("room id bool") << QByteArray(R"({"room_id":true,"button_type_id":1})") << 400;
        QTest::newRow("type missing") << QByteArray(R"({"room_id":1})") << 400;
        // This number does not fit into 64 bits. It has to be refused, not wrapped or rounded to
        // some other id that might exist.
        QTest::newRow("huge id") << QByteArray(R"({"room_id":99999999999999999999999,"button_type_id":1})")
                                 << 400;
        QTest::newRow("unknown room") << QByteArray(R"({"room_id":999,"button_type_id":1})") << 404;
        QTest::newRow("unknown type") << QByteArray(R"({"room_id":1,"button_type_id":999})") << 404;
    }
    void pageRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = h->send("POST", QStringLiteral("/pages"), body);
        QCOMPARE(r.status, status);
        QVERIFY(r.hasDetail());
        QCOMPARE(h->get(QStringLiteral("/pages")).json.size(), size_t(0)); // nothing stored
    }

    // Order is checked through the ids, since pages sent this quickly may share a timestamp. A
    // limit that is not a number, or is zero, is refused with 400 and not replaced by a default.
    void historyIsNewestFirstAndHonoursTheLimit() {
        // Op 1 is both the first and the last room paged, so its name at the top does not prove
        // the order; the falling ids checked below do.
        for (qint64 room : {op1, op2, op1})
            JCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", checkout}})
                         .status,
                     200);
        const HttpResult all = h->get(QStringLiteral("/pages?limit=500"));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.json.size(), size_t(3));
        QVERIFY(all.json[0]["id"].get<qint64>() > all.json[1]["id"].get<qint64>());
        QVERIFY(all.json[1]["id"].get<qint64>() > all.json[2]["id"].get<qint64>());
        JCOMPARE(all.json[0]["room"], Json("Op 1"));
        JCOMPARE(all.json[0]["type"], Json("Checkout"));
        JCOMPARE(all.json[0]["color"], Json("#F9A825"));
        QVERIFY(isIso(all.json[0]["created_at"]));
        QVERIFY(all.json[0]["acknowledged"].is_boolean());
        QCOMPARE(h->get(QStringLiteral("/pages?limit=2")).json.size(), size_t(2));
        QCOMPARE(h->get(QStringLiteral("/pages?limit=abc")).status, 400);
        QCOMPARE(h->get(QStringLiteral("/pages?limit=0")).status, 400);
    }

    // Two people may press the button for the same page, so the second acknowledgement also
    // answers 200. An unknown number and a path segment that is no number both answer 404.
    void acknowledgeMarksThePageAndIsIdempotent() {
        const qint64 id =
            h->post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}})
                .json["page_id"]
                .get<qint64>();
        const HttpResult first = h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(id));
        QCOMPARE(first.status, 200);
        QCOMPARE(h->send("POST", QStringLiteral("/pages/%1/acknowledge").arg(id)).status,
                 200); // a colleague was faster
        // Element 0 is the page made above, because the new server has no other.
        const Json page = h->get(QStringLiteral("/pages")).json[0];
        JCOMPARE(page["acknowledged"], Json(true));
        QVERIFY(isIso(page["acknowledged_at"]));
        QCOMPARE(h->send("POST", QStringLiteral("/pages/424242/acknowledge")).status, 404);
        QCOMPARE(h->send("POST", QStringLiteral("/pages/abc/acknowledge")).status, 404);
    }

    // One call makes one page per room, so two rooms give two pages both in the answer and in the
    // history. An unknown type answers 404 and an id sent as text 400, as with a single page.
    void broadcastPagesEveryRoom() {
        const HttpResult r =
            h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", checkout}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json["pages"].size(), size_t(2));
        QCOMPARE(h->get(QStringLiteral("/pages")).json.size(), size_t(2));
        JCOMPARE(h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", 999}}).status, 404);
        JCOMPARE(h->post(QStringLiteral("/pages/broadcast-all"), Json{{"button_type_id", "1"}}).status, 400);
    }

    // Room 1 is Op 1 and room 77 does not exist. In the 404 rows the body is valid, so the room
    // alone is the reason for the refusal.
    void roomActions_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("snooze") << QByteArray("POST") << "/rooms/1/snooze" << QByteArray(R"({"minutes":5})")
                                << 200;
        QTest::newRow("snooze minutes text")
            << QByteArray("POST") << "/rooms/1/snooze" << QByteArray(R"({"minutes":"5"})") << 400;
        QTest::newRow("snooze zero") << QByteArray("POST") << "/rooms/1/snooze"
                                     << QByteArray(R"({"minutes":0})") << 400;
        QTest::newRow("snooze unknown room")
            << QByteArray("POST") << "/rooms/77/snooze" << QByteArray(R"({"minutes":5})") << 404;
        QTest::newRow("status") << QByteArray("PUT") << "/rooms/1/status"
                                << QByteArray(R"({"status":"ready_for_doctor"})") << 200;
        // Status names are matched exactly, capitals included. A value in another case is refused
        // and not silently lowered.
        QTest::newRow("status wrong case")
            << QByteArray("PUT") << "/rooms/1/status" << QByteArray(R"({"status":"Patient_Waiting"})") << 400;
        QTest::newRow("status number")
            << QByteArray("PUT") << "/rooms/1/status" << QByteArray(R"({"status":3})") << 400;
        QTest::newRow("status unknown room")
            << QByteArray("PUT") << "/rooms/77/status" << QByteArray(R"({"status":"checkout"})") << 404;
        // Leaving the parameter out is an error, whereas an empty "note=" is a valid way to clear
        // the note, as the "empty" row of noteTravelsInTheQueryExactly shows.
        QTest::newRow("note without query") << QByteArray("PUT") << "/rooms/1/note" << QByteArray() << 400;
        QTest::newRow("note unknown room")
            << QByteArray("PUT") << "/rooms/77/note?note=x" << QByteArray() << 404;
    }
    void roomActions() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = h->send(method, path, body);
        QCOMPARE(r.status, status);
        // After a refusal Op 1 must look untouched. This also covers the rows for room 77, where a
        // change could otherwise have landed on an existing room.
        if (status >= 400) {
            QVERIFY(r.hasDetail());
            const Json room = h->get(QStringLiteral("/rooms")).json[0];
            JCOMPARE(room["status"], Json("available"));
            JCOMPARE(room["sticky_note"], Json(""));
        }
    }

    // The change is made to Op 2 and read back from element 1, so it also shows that a new status
    // does not move a room to another place on the board.
    void statusChangeIsStoredWithItsTime() {
        const HttpResult r =
            h->put(QStringLiteral("/rooms/%1/status").arg(op2), Json{{"status", "patient_seated"}});
        QCOMPARE(r.status, 200);
        const Json room = h->get(QStringLiteral("/rooms")).json[1];
        JCOMPARE(room["status"], Json("patient_seated"));
        QVERIFY(isIso(room["status_since"]));
    }

    // Each reserved character would damage the note if it were sent bare: & ends the parameter, #
    // starts the fragment, + reads as a space and % opens an escape. The other rows cover a line
    // break, characters beyond Latin-1 and the cleared note.
    void noteTravelsInTheQueryExactly_data() {
        QTest::addColumn<QString>("note");
        QTest::newRow("plain") << QStringLiteral("Pt running late");
        QTest::newRow("reserved characters") << QStringLiteral("A&B #2? x=1+2 100%");
        QTest::newRow("line break and unicode") << QStringLiteral("Line one\nLinie zwei – ü ✓");
        QTest::newRow("empty") << QString();
    }
    void noteTravelsInTheQueryExactly() {
        QFETCH(QString, note);
        // The note is set to "x" first. A new room already has an empty note, so without this the
        // "empty" row would pass even if the server ignored the request.
        QCOMPARE(h->send("PUT", QStringLiteral("/rooms/%1/note?note=x").arg(op1)).status, 200);
        // The second argument lists characters to leave as they are, which gives the same encoding
        // as encodeURIComponent in JavaScript. "A&B" becomes "A%26B" and a line break becomes
        // "%0A".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(note, "!~*'()"));
        // The encoded note must be filled in last. It contains sequences such as %20 and %26,
        // which a later arg() call would take for its own markers.
        const HttpResult r = h->send("PUT", QStringLiteral("/rooms/%1/note?note=%2").arg(op1).arg(encoded));
        QCOMPARE(r.status, 200);
        JCOMPARE(h->get(QStringLiteral("/rooms")).json[0]["sticky_note"], Json(str(note)));
    }

    // The query is decoded as form data: a bare + is a space and %2B is a plus. The order inside
    // the server matters: in "1%2B2", decoding the percent sign first and the plus second would
    // give "1 2" and not "1+2". The row with = shows that only the first equals sign separates
    // name from value, and "++" shows that blanks in a note are not trimmed.
    void queryPlusIsASpace_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("note");
        QTest::newRow("plus between words") << QStringLiteral("a+%26+b") << QStringLiteral("a & b");
        QTest::newRow("encoded plus stays a plus") << QStringLiteral("1%2B2") << QStringLiteral("1+2");
        QTest::newRow("both") << QStringLiteral("x+%2B+y+=+z") << QStringLiteral("x + y = z");
        QTest::newRow("only pluses") << QStringLiteral("++") << QStringLiteral("  ");
    }
    void queryPlusIsASpace() {
        QFETCH(QString, query);
        QFETCH(QString, note);
        const HttpResult r = h->send("PUT", QStringLiteral("/rooms/%1/note?note=%2").arg(op1).arg(query));
        QCOMPARE(r.status, 200);
        // Checked twice, in the answer to the change and in a fresh read, so the caller is told
        // the same text that the board later shows.
        JCOMPARE(r.json["sticky_note"], Json(str(note)));
        JCOMPARE(h->get(QStringLiteral("/rooms")).json[0]["sticky_note"], Json(str(note)));
    }

    // The staff chat refuses a missing session and an invalid one, for reading and for writing.
    // The refused messages further down also prepare the count: after them one valid message is
    // sent, and the history must hold exactly that one.
    void chatNeedsAValidSession() {
        QCOMPARE(h->get(QStringLiteral("/chat/history?limit=200"), noSession()).status, 401);
        QCOMPARE(h->get(QStringLiteral("/chat/history?limit=200"), {{"X-MD-Session", "not-a-token"}}).status,
                 401);
        JCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", "hi"}}, noSession()).status, 401);
        JCOMPARE(
            h->post(QStringLiteral("/chat/send"), Json{{"message", "hi"}}, {{"X-MD-Session", "bad"}}).status,
            401);

        const QByteArray token = h->login(QStringLiteral("alice"), QStringLiteral("1234")).toLatin1();
        const Headers auth{{"X-MD-Session", token}};
        // A message of blanks counts as empty, because the text is trimmed before its length is
        // judged. The trimming shows again below, where " Morning all " is stored as "Morning
        // all".
        JCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", "   "}}, auth).status, 400);
        JCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", 5}}, auth).status, 400);
        // A recipient of the right type who does not exist answers 404, while an id sent as text
        // answers 400 without any lookup.
        JCOMPARE(
            h->post(QStringLiteral("/chat/send"), Json{{"message", "x"}, {"recipient_user_id", 999}}, auth)
                .status,
            404);
        JCOMPARE(
            h->post(QStringLiteral("/chat/send"), Json{{"message", "x"}, {"recipient_user_id", "2"}}, auth)
                .status,
            400);

        const HttpResult sent =
            h->post(QStringLiteral("/chat/send"), Json{{"message", " Morning all "}}, auth);
        QCOMPARE(sent.status, 200);
        const HttpResult history = h->get(QStringLiteral("/chat/history?limit=200"), auth);
        QCOMPARE(history.status, 200);
        QVERIFY(history.json.is_array());
        QCOMPARE(history.json.size(), size_t(1));
        const Json &m = history.json[0];
        QVERIFY(m["id"].is_number_integer());
        JCOMPARE(m["user_name"], Json("alice"));
        JCOMPARE(m["display_name"], Json("Dr. Alice"));
        JCOMPARE(m["message"], Json("Morning all"));
        // No recipient was given, and the answer says 0 instead of leaving the member out or
        // sending null. Zero therefore means a message to everyone.
        JCOMPARE(m["recipient_user_id"], Json(0));
        QVERIFY(isIso(m["created_at"]));

        // The limit counts characters as people do: 2,000 emoji pass, 2,001 do not.
        const auto emoji = [](int n) {
            std::string text;
            for (int i = 0; i < n; ++i)
                text += "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
            return text;
        };
        // 2,000 of these emoji are 8,000 bytes in UTF-8 and 4,000 UTF-16 units, which is what
        // QString::size() would count. A limit of 2,000 measured in either unit would refuse this
        // message, so the check has to count code points.
        JCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", emoji(2000)}}, auth).status, 200);
        const HttpResult tooLong =
            h->post(QStringLiteral("/chat/send"), Json{{"message", emoji(2001)}}, auth);
        JCOMPARE(tooLong.status, 400);
        JCOMPARE(tooLong.json["detail"], "A message needs 1 to 2000 characters");
    }

    // A message to everyone is visible to all, and one with a recipient is visible to its sender
    // and its recipient. Three users are needed for this: with two, every private message would
    // involve both of them.
    void chatHistoryShowsOnlyWhatTheUserMayRead() {
        const qint64 carol =
            h->addUser(QStringLiteral("carol"), QStringLiteral("Carol"), QStringLiteral("1111"));
        const Headers a{
            {"X-MD-Session", h->login(QStringLiteral("alice"), QStringLiteral("1234")).toLatin1()}};
        const Headers b{{"X-MD-Session", h->login(QStringLiteral("bob"), QStringLiteral("5678")).toLatin1()}};
        const Headers c{
            {"X-MD-Session", h->login(QStringLiteral("carol"), QStringLiteral("1111")).toLatin1()}};
        JCOMPARE(h->post(QStringLiteral("/chat/send"), Json{{"message", "to all"}}, a).status, 200);
        JCOMPARE(
            h->post(QStringLiteral("/chat/send"), Json{{"message", "a to b"}, {"recipient_user_id", bob}}, a)
                .status,
            200);
        JCOMPARE(h->post(QStringLiteral("/chat/send"),
                         Json{{"message", "c to a"}, {"recipient_user_id", alice}}, c)
                     .status,
                 200);
        // Keeps the order of the answer, so the comparisons below test the sequence as well as the
        // selection.
        auto texts = [&](const Headers &who) {
            QStringList out;
            for (const Json &m : h->get(QStringLiteral("/chat/history?limit=200"), who).json)
                out << qstr(m["message"].get<std::string>());
            return out;
        };
        // Alice sees all three because she sent the second and received the third; bob and carol
        // each miss the one between the other two. The chat comes oldest first, unlike the page
        // history.
        QCOMPARE(texts(a), (QStringList{"to all", "a to b", "c to a"}));
        QCOMPARE(texts(b), (QStringList{"to all", "a to b"}));
        QCOMPARE(texts(c), (QStringList{"to all", "c to a"}));
        Q_UNUSED(carol);
        QCOMPARE(h->get(QStringLiteral("/chat/history?limit=1"), a).json.size(), size_t(1));
    }

    // Users may rename themselves and nobody else. The new name is trimmed, an empty one and a
    // number answer 400, and bob keeps the second place in the list after the change.
    void profileRenameChangesTheStaffList() {
        const Headers asBob = h->session(QStringLiteral("bob"), QStringLiteral("5678"));
        JCOMPARE(h->put(QStringLiteral("/users/%1").arg(bob), Json{{"display_name", "  Bob the Hygienist "}},
                        asBob)
                     .status,
                 200);
        JCOMPARE(h->get(QStringLiteral("/users/list")).json[1]["display_name"], Json("Bob the Hygienist"));
        JCOMPARE(h->put(QStringLiteral("/users/%1").arg(bob), Json{{"display_name", ""}}, asBob).status, 400);
        JCOMPARE(h->put(QStringLiteral("/users/%1").arg(bob), Json{{"display_name", 7}}, asBob).status, 400);
        // An unknown user answers 404 even though the id is not bob's own, whereas an existing
        // colleague answers 403 below. The server therefore looks the user up before it compares
        // the owner.
        JCOMPARE(h->put(QStringLiteral("/users/999"), Json{{"display_name", "X"}}, asBob).status, 404);
        const Headers asAlice{
            {"X-MD-Session", h->login(QStringLiteral("alice"), QStringLiteral("1234")).toLatin1()}};
        JCOMPARE(
            h->put(QStringLiteral("/users/%1").arg(bob), Json{{"display_name", "Hijack"}}, asAlice).status,
            403);
        // Read once more after the refusals, so neither the empty name, nor the number, nor
        // alice's attempt left a trace.
        JCOMPARE(h->get(QStringLiteral("/users/list")).json[1]["display_name"], Json("Bob the Hygienist"));
    }

    void analyticsSummaryHasEveryMember() {
        JCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", op1}, {"button_type_id", doctor}}).status,
                 200);
        const HttpResult r = h->get(QStringLiteral("/analytics/summary"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json["today"].is_number_integer());
        QVERIFY(r.json["this_week"].is_number_integer());
        QVERIFY(r.json["peak_hour"].is_object());
        // The key doubles as the failure message, so a member of the wrong type is named in the
        // test log.
        for (const char *key : {"avg_response_seconds", "insights", "bottlenecks", "pages_per_room",
                                "by_hour", "daily_trend", "by_type"})
            QVERIFY2(r.json[key].is_array(), key);
        // The series have a fixed length whatever the data: the single page above falls into one
        // hour and one day, yet all 24 hours and 14 days are present. A chart can use the position
        // without filling gaps itself.
        QCOMPARE(r.json["by_hour"].size(), size_t(24));
        QCOMPARE(r.json["daily_trend"].size(), size_t(14));
    }

    // Follows the bridge settings through one server in three steps: the defaults before anything
    // is set, a valid configuration, and a bad one that must not replace the good one. Each step
    // builds on the one before.
    void bridgeStatusAndConfiguration() {
        const Headers auth = h->session(QStringLiteral("alice"), QStringLiteral("1234"));
        HttpResult status = h->get(QStringLiteral("/od_bridge/status"));
        QCOMPARE(status.status, 200);
        JCOMPARE(status.json["configured"], Json(false));
        JCOMPARE(status.json["db_connected"], Json(false));
        QVERIFY(status.json["db_error"].is_string());
        QVERIFY(status.json["host"].is_string());
        JCOMPARE(status.json["database"], Json("opendental"));
        JCOMPARE(status.json["poll_interval"], Json(5));
        QVERIFY(status.json["show_provider"].is_boolean());
        QVERIFY(status.json["auto_alert_on_seated"].is_boolean());
        QVERIFY(status.json["auto_clear_on_complete"].is_boolean());
        QVERIFY(status.json["operatory_map"].is_object());

        // The password has blanks around it on purpose, while the search below looks for the bare
        // word, so it would be found whether or not the server trimmed it.
        const Json config{{"host", "127.0.0.1"},
                          {"port", 1},
                          {"user", "root"},
                          {"password", " s3cret "},
                          {"database", "opendental"},
                          {"poll_interval", 5},
                          {"show_provider", false},
                          {"auto_alert_on_seated", true},
                          {"auto_clear_on_complete", true},
                          {"operatory_map", {{"3", "Op 1"}, {"7", "Op 2"}}}};
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), config, auth).status, 200);
        status = h->get(QStringLiteral("/od_bridge/status"));
        JCOMPARE(status.json["configured"], Json(true));
        JCOMPARE(status.json["host"], Json("127.0.0.1"));
        JCOMPARE(status.json["show_provider"], Json(false));
        JCOMPARE(status.json["auto_alert_on_seated"], Json(true));
        JCOMPARE(status.json["operatory_map"], (Json{{"3", "Op 1"}, {"7", "Op 2"}}));
        QVERIFY2(!status.body.contains("s3cret") && !status.json.contains("password"),
                 "password never answered");
        QVERIFY2(!status.json.contains("user") && !status.json.contains("port"),
                 "the database's user and port stay on the server");

        // The host is new and valid while the port is text and therefore wrong. If the server
        // stored members as it read them, the new host would remain after the 400; the check after
        // it shows that a configuration is taken as a whole or not at all.
        Json bad = config;
        bad["host"] = "192.0.2.9";
        bad["port"] = "3306";
        const HttpResult refused = h->post(QStringLiteral("/od_bridge/configure"), bad, auth);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.hasDetail());
        JCOMPARE(h->get(QStringLiteral("/od_bridge/status")).json["host"], Json("127.0.0.1")); // unchanged

        const HttpResult today = h->get(QStringLiteral("/od_bridge/today"));
        QCOMPARE(today.status, 200);
        QVERIFY(today.json["date"].is_string());
        QVERIFY(today.json["appointments"].is_array());
    }

    void bridgeTestWaitsForTheDatabaseOffTheBoardsThread() {
        // A host that takes the connection and never answers as a database would: the test answers
        // only after the connect time limit, and the board is served meanwhile.
        ServerHarness slow([](ServerOptions &o) {
            // Two seconds leave room for a board request while the database test is still waiting,
            // and they keep the run short. Both limits stay well below the 15 seconds allowed for
            // the answer further down.
            o.bridgeConnectTimeout = std::chrono::seconds(2);
            o.bridgeReadTimeout = std::chrono::seconds(2);
        });
        QVERIFY(slow.addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1234")) > 0);
        const QByteArray token = slow.login(QStringLiteral("alice"), QStringLiteral("1234")).toLatin1();
        // The listener is never told to read or write. A connection to it succeeds, but nothing
        // ever arrives, which keeps the server waiting until its own time limit ends the attempt.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        Json config{{"host", "127.0.0.1"},
                    {"port", silent.serverPort()},
                    {"user", "root"},
                    {"password", ""},
                    {"database", "opendental"},
                    {"poll_interval", 5},
                    {"show_provider", true},
                    {"auto_alert_on_seated", false},
                    {"auto_clear_on_complete", true},
                    {"operatory_map", Json::object()}};
        // The request is sent through a manager of its own because it has to stay open while
        // another one runs. The harness calls return with the finished result and could not
        // overlap.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(slow.base() + QStringLiteral("/od_bridge/test")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("X-MD-Session", token);
        // The spy is set up before the request goes out, so the connection it waits for cannot
        // come and go unnoticed.
        QSignalSpy connecting(&silent, &QTcpServer::newConnection);
        QNetworkReply *pending = nam.post(request, dumpBytes(config));
        QVERIFY(connecting.wait(5000)); // the server is connecting
        // The order of these two checks is the point of the test. If the database test blocked the
        // thread that serves the board, this answer would arrive only after the time limit, and
        // the pending reply would be finished by then.
        QCOMPARE(slow.get(QStringLiteral("/rooms")).status, 200);
        QVERIFY2(!pending->isFinished(), "the board answered while the database was still silent");
        QSignalSpy finished(pending, &QNetworkReply::finished);
        // The reply may already be complete at this point. Its signal would then never come again
        // and waiting for it would run into the timeout, so isFinished() is asked first.
        QVERIFY(pending->isFinished() || finished.wait(15000));
        QCOMPARE(pending->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray body = pending->readAll();
        // With false as the last argument a broken body yields a discarded value instead of an
        // exception.
        const Json answer = Json::parse(body.begin(), body.end(), nullptr, false);
        // A failed database test is still a successful request: status 200, with ok false and a
        // message naming the host and port that were tried.
        JCOMPARE(answer["ok"], false);
        QVERIFY2(answer["message"].get<std::string>().find("127.0.0.1:") != std::string::npos,
                 body.constData());
        delete pending;

        // Nothing listening: refused at once, in the driver's words.
        const quint16 closedPort = silent.serverPort();
        // The port number is read before closing, because serverPort() answers 0 once the server
        // no longer listens.
        silent.close();
        config["port"] = closedPort;
        const Headers auth{{"X-MD-Session", token}};
        HttpResult r = slow.post(QStringLiteral("/od_bridge/test"), config, auth);
        QCOMPARE(r.status, 200);
        JCOMPARE(r.json["ok"], false);
        QVERIFY2(r.json["message"].get<std::string>().find("Can't connect") != std::string::npos,
                 r.body.constData());

        // Even for a body that is not JSON the answer carries ok, so a client can read the same
        // member after a 400 as after a 200.
        r = slow.send("POST", QStringLiteral("/od_bridge/test"), "{nope", auth);
        QCOMPARE(r.status, 400);
        JCOMPARE(r.json["ok"], false);
        JCOMPARE(slow.get(QStringLiteral("/od_bridge/status"), auth).json["configured"],
                 false); // test stores nothing
    }

    // Three changes are tried by two kinds of stranger, which gives six rows with 401. The named
    // rows add the signed-in cases: renaming someone else is 403, as the caller is known but not
    // entitled, and the rest succeed.
    void changesNeedASession_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("signedIn"); // whose session is sent: a user, "forged" or none
        QTest::addColumn<int>("status");
        for (const char *change : {"rename bob", "bridge configure", "bridge test"}) {
            QTest::addRow("%s without a session", change) << QString::fromLatin1(change) << QString() << 401;
            QTest::addRow("%s with a forged session", change)
                << QString::fromLatin1(change) << QStringLiteral("forged") << 401;
        }
        QTest::newRow("rename bob as alice") << "rename bob" << QStringLiteral("alice") << 403;
        QTest::newRow("rename bob as bob") << "rename bob" << QStringLiteral("bob") << 200;
        QTest::newRow("bridge configure signed in") << "bridge configure" << QStringLiteral("alice") << 200;
        QTest::newRow("bridge test signed in") << "bridge test" << QStringLiteral("bob") << 200;
    }
    void changesNeedASession() {
        QFETCH(QString, change);
        QFETCH(QString, signedIn);
        QFETCH(int, status);
        // An empty signedIn keeps the stranger's headers. Otherwise they are replaced by the
        // forged token or by a real session for the named user with the PIN from init().
        Headers headers = noSession();
        if (signedIn == QLatin1String("forged"))
            headers = {{"X-MD-Session", QByteArray(64, 'f')}};
        else if (!signedIn.isEmpty())
            headers = h->session(signedIn, signedIn == QLatin1String("bob") ? QStringLiteral("5678")
                                                                            : QStringLiteral("1234"));
        QTcpServer database; // where a stranger would send the server; it hangs up on whoever comes
        QVERIFY(database.listen(QHostAddress::LocalHost, 0));
        bool reached = false;
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. Hanging up at once makes the server's database test fail quickly instead of
        // running into its time limit.
        connect(&database, &QTcpServer::newConnection, &database, [&] {
            while (QTcpSocket *peer = database.nextPendingConnection()) {
                reached = true;
                peer->abort();
                peer->deleteLater();
            }
        });
        // The polling, display and operatory members are left out here, and configuring still
        // answers 200, so they are optional.
        const Json settings{{"host", "127.0.0.1"},
                            {"port", database.serverPort()},
                            {"user", "root"},
                            {"password", "pw"},
                            {"database", "opendental"}};
        HttpResult r;
        if (change == QLatin1String("rename bob"))
            r = h->put(QStringLiteral("/users/%1").arg(bob), Json{{"display_name", "Renamed"}}, headers);
        else if (change == QLatin1String("bridge configure"))
            r = h->post(QStringLiteral("/od_bridge/configure"), settings, headers);
        else
            r = h->post(QStringLiteral("/od_bridge/test"), settings, headers);
        QCOMPARE(r.status, status);

        const bool accepted = status == 200;
        if (!accepted) {
            QVERIFY(r.hasDetail());
            // Both halves are needed: "reached" covers connections already handled by the lambda,
            // and waitForNewConnection(0) looks, without waiting, for one that has arrived but was
            // not yet delivered.
            QVERIFY2(!database.waitForNewConnection(0) && !reached, "a refused change connects nowhere");
        } else if (change == QLatin1String("bridge test")) {
            JCOMPARE(r.json["ok"], false); // what answered is no database
            QVERIFY2(reached, "the test connected where it was told");
        }
        // The last two checks run for every row and expect a change only where that very change
        // was accepted. A successful bridge test, for instance, must leave "configured" false,
        // since testing stores nothing.
        const bool renamed = accepted && change == QLatin1String("rename bob");
        JCOMPARE(h->get(QStringLiteral("/users/list")).json[1]["display_name"],
                 Json(renamed ? "Renamed" : "Bob"));
        JCOMPARE(h->get(QStringLiteral("/od_bridge/status")).json["configured"],
                 Json(accepted && change == QLatin1String("bridge configure")));
    }

    // The option lets requests without any session through, but it does not make sessions
    // meaningless: whoever sends one is judged by it. No default sign-in is made on this second
    // server, so calls without headers really are anonymous.
    void olderClientsChangeWithoutASessionOnlyWhenAllowed() {
        ServerHarness legacy([](ServerOptions &o) { o.allowUnauthenticatedChanges = true; });
        const qint64 zed =
            legacy.addUser(QStringLiteral("zed"), QStringLiteral("Zed"), QStringLiteral("1234"));
        const qint64 amy =
            legacy.addUser(QStringLiteral("amy"), QStringLiteral("Amy"), QStringLiteral("4321"));
        QVERIFY(zed > 0 && amy > 0);
        // Looks zed up by id instead of by position, so the test does not depend on how the list
        // is sorted. If the user is missing the result is null, which matches no name.
        auto zedsName = [&] {
            for (const Json &u : legacy.get(QStringLiteral("/users/list")).json)
                if (u["id"] == zed)
                    return u["display_name"];
            return Json();
        };
        const Json settings{{"host", "127.0.0.1"}, {"port", 1}, {"user", "root"}, {"password", ""}};
        QCOMPARE(legacy.put(QStringLiteral("/users/%1").arg(zed), Json{{"display_name", "Zed 2"}}).status,
                 200);
        QCOMPARE(legacy.post(QStringLiteral("/od_bridge/configure"), settings).status, 200);
        QCOMPARE(legacy.post(QStringLiteral("/od_bridge/test"), settings).status, 200);
        JCOMPARE(zedsName(), Json("Zed 2"));
        // The board too, as older clients use it; the staff chat still needs a session.
        const qint64 room = legacy.addRoom(QStringLiteral("Op 9"));
        const qint64 type = legacy.addType(QStringLiteral("Checkout"));
        QCOMPARE(
            legacy.post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", type}}).status,
            200);
        QCOMPARE(legacy.get(QStringLiteral("/pages")).json.size(), size_t(1));
        // Seven is the number of members in the full room. Without the option, an anonymous caller
        // gets four.
        QCOMPARE(legacy.get(QStringLiteral("/rooms")).json[0].size(), size_t(7)); // whole rooms
        QCOMPARE(legacy.get(QStringLiteral("/chat/history")).status, 401);
        // A token that is sent still has to be valid, and the user's own for a rename.
        QCOMPARE(legacy
                     .put(QStringLiteral("/users/%1").arg(zed), Json{{"display_name", "Zed 3"}},
                          {{"X-MD-Session", "forged"}})
                     .status,
                 401);
        // Amy's session is valid, yet it does worse than no session at all: an anonymous rename
        // passed above, while hers is refused because the profile is not her own.
        QCOMPARE(legacy
                     .put(QStringLiteral("/users/%1").arg(zed), Json{{"display_name", "Zed 3"}},
                          legacy.session(QStringLiteral("amy"), QStringLiteral("4321")))
                     .status,
                 403);
        QCOMPARE(legacy.post(QStringLiteral("/od_bridge/configure"), settings, {{"X-MD-Session", "forged"}})
                     .status,
                 401);
        JCOMPARE(zedsName(), Json("Zed 2"));
    }

    // A path that does not exist answers 404, and a known path with the wrong method 405. An id
    // that is not a number makes the path unknown, so it is 404 and not 400. The requests carry
    // alice's session, which is why the last row gives 403 and not 401.
    void unknownRoutesAndMethods_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << QByteArray("GET") << "/nothing/here" << 404;
        QTest::newRow("unknown nested") << QByteArray("GET") << "/rooms/1/unknown" << 404;
        QTest::newRow("non-numeric id") << QByteArray("PUT") << "/rooms/one/status" << 404;
        QTest::newRow("delete rooms") << QByteArray("DELETE") << "/rooms" << 405;
        QTest::newRow("get login") << QByteArray("GET") << "/users/login" << 405;
        QTest::newRow("patch pages") << QByteArray("PATCH") << "/pages" << 405;
        QTest::newRow("admin as staff") << QByteArray("GET") << "/admin/users" << 403;
    }
    void unknownRoutesAndMethods() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const HttpResult r = h->send(method, path);
        QCOMPARE(r.status, status);
        QVERIFY(r.hasDetail());
    }

    // The body is 12 + 102,400 + 2 = 102,414 bytes. It would not be a valid page either, so 413
    // instead of 400 shows that the size is judged before the content. The request after it makes
    // sure the server still serves others.
    void oversizedBodyIsRefused() {
        const QByteArray big = "{\"message\":\"" + QByteArray(100 * 1024, 'a') + "\"}";
        const HttpResult r = h->send("POST", QStringLiteral("/pages"), big);
        QCOMPARE(r.status, 413);
        QVERIFY(r.hasDetail());
        QCOMPARE(h->get(QStringLiteral("/rooms")).status, 200);
    }

    void adminNeedsTheAdminToken() {
        const Json room{{"name", "Lab"}, {"color", "#5D4037"}};
        // The empty session header keeps alice's default session out, which makes this caller
        // unknown: 401. The next two requests carry her session, and a wrong admin token beside it
        // changes nothing about her 403.
        QCOMPARE(h->post(QStringLiteral("/admin/rooms"), room, {{"X-MD-Session", ""}}).status, 401);
        QCOMPARE(h->post(QStringLiteral("/admin/rooms"), room).status, 403); // alice is staff
        QCOMPARE(h->post(QStringLiteral("/admin/rooms"), room, {{"X-MD-Admin", "guess"}}).status, 403);
        QCOMPARE(h->get(QStringLiteral("/rooms")).json.size(), size_t(2));
        // The admin token is also accepted as a bearer token in the Authorization header, besides
        // the headers that admin() supplies.
        const HttpResult ok = h->post(QStringLiteral("/admin/rooms"), room,
                                      {{"Authorization", "Bearer " + h->server().adminToken().toLatin1()}});
        QCOMPARE(ok.status, 201);
        QCOMPARE(h->post(QStringLiteral("/admin/rooms"), room, h->admin()).status, 409); // names are unique
        JCOMPARE(h->post(QStringLiteral("/admin/rooms"), Json{{"name", "X"}, {"color", "blue"}}, h->admin())
                     .status,
                 400);
        JCOMPARE(h->post(QStringLiteral("/admin/users"), Json{{"username", "x"}, {"pin", "12"}}, h->admin())
                     .status,
                 400);
        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/rooms/%1").arg(op2), {}, h->admin()).status, 200);
        QCOMPARE(h->get(QStringLiteral("/rooms")).json.size(), size_t(2)); // Op 1 and Lab
    }

    // Every administration route: no session 401, a forged one 401, a staff member's 403, and an
    // administrator's session or the admin token do the work.
    void adminRoutesAnswerAdministratorsOnly_data() {
        // The table separates two refusals: 401 for a caller the server does not know, and 403 for
        // a known one without the rights.
        QTest::addColumn<QString>("caller");
        QTest::addColumn<int>("status"); // 0: the route's own success
        QTest::newRow("no session") << "none" << 401;
        QTest::newRow("forged session") << "forged" << 401;
        QTest::newRow("staff session") << "staff" << 403;
        QTest::newRow("administrator's session") << "administrator" << 0;
        QTest::newRow("admin token") << "token" << 0;
    }
    void adminRoutesAnswerAdministratorsOnly() {
        QFETCH(QString, caller);
        QFETCH(int, status);
        // The administrator is created in every row, whoever calls later, so the starting data is
        // the same for all five callers.
        JCOMPARE(h->post(QStringLiteral("/admin/users"),
                         Json{{"username", "ada"}, {"pin", "2468"}, {"is_admin", true}}, h->admin())
                     .status,
                 201);
        Headers headers;
        if (caller == u"none")
            headers = {{"X-MD-Session", ""}};
        else if (caller == u"forged")
            headers = {{"X-MD-Session", "forged-session-token"}};
        else if (caller == u"staff")
            headers = h->session(QStringLiteral("bob"), QStringLiteral("5678"));
        else if (caller == u"administrator")
            headers = h->session(QStringLiteral("ada"), QStringLiteral("2468"));
        else
            headers = h->admin();
        // A null body stands for a request without one, and success is the status an entitled
        // caller gets: 201 where something is created and 200 otherwise.
        struct Call {
            QByteArray method;
            QString path;
            Json body;
            int success;
        };
        // The calls run in this order on one server, and later ones depend on earlier ones. The
        // room order must list all rooms, so it comes before Op 9 is added and Op 2 removed, and
        // the changes to Op 2 and bob come before their removal.
        const QList<Call> calls = {
            {"GET", QStringLiteral("/admin/users"), Json(), 200},
            {"GET", QStringLiteral("/admin/button_types"), Json(), 200},
            {"POST", QStringLiteral("/admin/rooms/order"), Json{{"room_ids", Json::array({op2, op1})}}, 200},
            {"POST", QStringLiteral("/admin/users"), Json{{"username", "cleo"}, {"pin", "13579"}}, 201},
            {"PUT", QStringLiteral("/admin/users/%1").arg(bob), Json{{"display_name", "Bob B."}}, 200},
            {"POST", QStringLiteral("/admin/rooms"), Json{{"name", "Op 9"}, {"color", "#5D4037"}}, 201},
            {"PUT", QStringLiteral("/admin/rooms/%1").arg(op2), Json{{"description", "Surgery"}}, 200},
            {"POST", QStringLiteral("/admin/button_types"),
             Json{{"label", "Lab Needed"}, {"color", "#5D4037"}}, 201},
            {"PUT", QStringLiteral("/admin/button_types/%1").arg(doctor), Json{{"color", "#B71C1C"}}, 200},
            {"DELETE", QStringLiteral("/admin/button_types/%1").arg(checkout), Json(), 200},
            {"GET", QStringLiteral("/admin/devices"), Json(), 200},
            {"POST", QStringLiteral("/admin/devices/release"), Json{{"device_id", "pc-7"}}, 200},
            {"POST", QStringLiteral("/admin/offer-update"), Json{{"version", "9.9.9"}}, 200},
            {"DELETE", QStringLiteral("/admin/rooms/%1").arg(op2), Json(), 200},
            {"DELETE", QStringLiteral("/admin/users/%1").arg(bob), Json(), 200},
        };
        for (const Call &call : calls) {
            // dump() would turn a null value into the text "null", so that case is sent as an
            // empty body.
            const QByteArray body =
                call.body.is_null() ? QByteArray() : QByteArray::fromStdString(call.body.dump());
            const HttpResult r = h->send(call.method, call.path, body, headers);
            QVERIFY2(r.status == (status ? status : call.success),
                     qPrintable(QStringLiteral("%1 %2 -> %3")
                                    .arg(QString::fromLatin1(call.method), call.path)
                                    .arg(r.status)));
            if (status)
                QVERIFY(r.hasDetail());
        }
        // A refused caller changed nothing; the others added Op 9 and removed Op 2 and Bob.
        QStringList rooms;
        for (const Json &room : h->get(QStringLiteral("/rooms")).json)
            rooms << QString::fromStdString(room["name"].get<std::string>());
        // For an entitled caller the rooms were reordered to Op 2, Op 1, then Op 9 was added and
        // Op 2 removed, which leaves Op 1, Op 9. For a refused one the original order must stand,
        // so a reordering that slipped through would show as well.
        QCOMPARE(rooms, status ? QStringList({"Op 1", "Op 2"}) : QStringList({"Op 1", "Op 9"}));
        QCOMPARE(bool(h->server().store().userByName(QStringLiteral("bob"))), status != 0);
        QCOMPARE(bool(h->server().store().userByName(QStringLiteral("cleo"))), status == 0);
    }

    // The board's order: every room once; anything else is refused and changes nothing.
    void roomsKeepTheOrderAnAdministratorGives() {
        // With a third room the valid orders are lists of three ids, which leaves room to try
        // lists that are too short, too long or contain a repetition.
        const qint64 lab = h->addRoom(QStringLiteral("Lab"), QStringLiteral("#5D4037"));
        const auto names = [this] {
            QStringList out;
            for (const Json &room : h->get(QStringLiteral("/rooms")).json)
                out << QString::fromStdString(room["name"].get<std::string>());
            return out;
        };
        const QList<Json> refused = {
            Json{{"room_ids", Json::array({lab, op1})}},            // one missing
            Json{{"room_ids", Json::array({lab, op1, op1})}},       // one twice
            Json{{"room_ids", Json::array({lab, op1, op2, 9999})}}, // an unknown room
            Json{{"room_ids", Json::array({lab, op1, "2"})}},       // not an id
            Json{{"room_ids", "lab"}},
            Json::object(),
        };
        for (const Json &body : refused) {
            const HttpResult r = h->post(QStringLiteral("/admin/rooms/order"), body, h->admin());
            QCOMPARE(r.status, 400);
            JCOMPARE(r.json["detail"], "\"room_ids\" must list every room once");
        }
        // This list is complete and would be accepted from an administrator, so the 403 can only
        // come from alice's lack of rights.
        QCOMPARE(
            h->post(QStringLiteral("/admin/rooms/order"), Json{{"room_ids", Json::array({lab, op1, op2})}})
                .status,
            403); // alice is staff
        QCOMPARE(names(), QStringList({"Op 1", "Op 2", "Lab"}));

        const HttpResult ok = h->post(QStringLiteral("/admin/rooms/order"),
                                      Json{{"room_ids", Json::array({lab, op2, op1})}}, h->admin());
        QCOMPARE(ok.status, 200);
        JCOMPARE(ok.json[0]["id"], lab);
        QCOMPARE(names(), QStringList({"Lab", "Op 2", "Op 1"}));
        // A room added later goes last; the order outlives a restart.
        h->addRoom(QStringLiteral("Op 3"), QStringLiteral("#2E7D32"));
        // The order is read from a server started again on the same data, so it has to be stored
        // and not just kept in memory. Reading names is enough here, as /rooms gives them with or
        // without a session.
        h->restart();
        QCOMPARE(names(), QStringList({"Lab", "Op 2", "Op 1", "Op 3"}));
    }

    void theLastAdministratorStays() {
        // Returns the new user's id, or 0 if the answer has none, so a failed creation leads to a
        // request for user 0 and fails the checks that follow.
        const auto add = [this](const char *name, bool isAdmin) {
            return h
                ->post(QStringLiteral("/admin/users"),
                       Json{{"username", name}, {"pin", "2468"}, {"is_admin", isAdmin}}, h->admin())
                .json.value("id", qint64(0));
        };
        const qint64 ada = add("ada", true);
        const Headers asAda = h->session(QStringLiteral("ada"), QStringLiteral("2468"));
        // The rule holds whoever asks: ada may not step down herself, and below even the admin
        // token cannot remove her. The answer is 409, since the request is valid and only the
        // present state of the practice forbids it.
        const HttpResult demote =
            h->put(QStringLiteral("/admin/users/%1").arg(ada), Json{{"is_admin", false}}, asAda);
        QCOMPARE(demote.status, 409);
        JCOMPARE(
            demote.json["detail"],
            Json("The last administrator cannot be made staff; make someone else an administrator first"));
        const HttpResult remove =
            h->send("DELETE", QStringLiteral("/admin/users/%1").arg(ada), {}, h->admin());
        QCOMPARE(remove.status, 409);
        JCOMPARE(remove.json["detail"],
                 Json("The last administrator cannot be removed; make someone else an administrator first"));

        // With a second administrator the first may step down, and then the second is the last.
        JCOMPARE(h->put(QStringLiteral("/admin/users/%1").arg(bob), Json{{"is_admin", true}}, asAda).status,
                 200);
        JCOMPARE(h->put(QStringLiteral("/admin/users/%1").arg(ada), Json{{"is_admin", false}}, asAda).status,
                 200);
        // Ada's session was opened while she was an administrator and is still valid, hence 403
        // and not 401. Rights are thus judged at the time of the request and not fixed at sign-in.
        QCOMPARE(h->get(QStringLiteral("/admin/users"), asAda).status, 403); // staff now
        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/users/%1").arg(bob), {}, h->admin()).status, 409);
        // Ada is staff by now, so she can be removed, while bob as the remaining administrator
        // could not be.
        QCOMPARE(h->send("DELETE", QStringLiteral("/admin/users/%1").arg(ada), {}, h->admin()).status, 200);
        const auto users = h->get(QStringLiteral("/admin/users"), h->admin()).json;
        QCOMPARE(users.size(), size_t(2)); // alice and bob
        for (const Json &u : users)
            JCOMPARE(u["is_admin"], Json(u["username"] == "bob"));
    }

    // The sign-in answer says whether the user may set up the practice.
    void signInSaysWhoIsAdministrator() {
        // Bob is promoted first so that the two sign-ins below differ. The flag must be present
        // for both, false for alice and not left out.
        JCOMPARE(
            h->put(QStringLiteral("/admin/users/%1").arg(bob), Json{{"is_admin", true}}, h->admin()).status,
            200);
        const auto signIn = [this](const char *name, const char *pin) {
            return h
                ->post(QStringLiteral("/users/login"), Json{{"username", name}, {"pin", pin}},
                       {{"X-MD-Session", ""}})
                .json;
        };
        JCOMPARE(signIn("bob", "5678")["is_admin"], Json(true));
        JCOMPARE(signIn("alice", "1234")["is_admin"], Json(false));
    }

    // The rows sit on both sides of each limit: 3 and 4 digits at the lower end, 12 and 13 at the
    // upper.
    void pinRules_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("status");
        QTest::newRow("three digits") << "123" << 400;
        QTest::newRow("four digits") << "1234" << 201;
        QTest::newRow("twelve digits") << "123456789012" << 201;
        QTest::newRow("thirteen digits") << "1234567890123" << 400;
        QTest::newRow("a letter") << "12a4" << 400;
        QTest::newRow("a blank") << " 1234" << 400;
        // Unicode classes these as digits, and QChar::isDigit() accepts them. The rule is narrower
        // and takes 0 to 9 only.
        QTest::newRow("Arabic-Indic digits") << "١٢٣٤" << 400;
    }
    void pinRules() {
        QFETCH(QString, pin);
        QFETCH(int, status);
        const HttpResult made = h->post(QStringLiteral("/admin/users"),
                                        Json{{"username", "dora"}, {"pin", pin.toStdString()}}, h->admin());
        QCOMPARE(made.status, status);
        if (status == 400)
            JCOMPARE(made.json["detail"], Json("\"pin\" must be 4 to 12 digits"));
        // The same rule must hold when an existing user's PIN is changed, not just for new users.
        // An accepted change answers 200, because nothing new is created.
        const HttpResult reset =
            h->put(QStringLiteral("/admin/users/%1").arg(bob), Json{{"pin", pin.toStdString()}}, h->admin());
        QCOMPARE(reset.status, status == 201 ? 200 : 400);
        // Closes the loop through the sign-in: an accepted PIN works for bob at once, and a
        // refused one does not, since he still has his old PIN.
        QCOMPARE(h->login(QStringLiteral("bob"), pin).isEmpty(), status != 201);
    }

    // A practice without an administrator makes its first with the code the server printed.
    void firstAdministratorNeedsTheSetupCode() {
        const QString code = h->server().setupCode();
        // Three groups of four, built from capital letters and the digits 2 to 9; the digits 0 and
        // 1 do not occur.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z2-9]{4}-[A-Z2-9]{4}-[A-Z2-9]{4}$"))
                    .match(code)
                    .hasMatch());
        const Headers nobody{{"X-MD-Session", ""}};
        // Alice and bob already exist, but both are staff. What counts is whether there is an
        // administrator, not whether there are users.
        JCOMPARE(h->get(QStringLiteral("/setup"), nobody).json, (Json{{"needs_admin", true}}));
        const auto firstAdmin = [&](const QString &given, const char *username) {
            return h->post(QStringLiteral("/setup/first-admin"),
                           Json{{"setup_code", given.toStdString()},
                                {"username", username},
                                {"display_name", "Practice Manager"},
                                {"pin", "97531"}},
                           nobody);
        };
        // This is the first of five wrong codes. The attempt after it uses the right code with a
        // taken name and answers 409, and the four in the loop bring the count to 1 + 4 = 5, so
        // the right code in between did not reset it.
        const HttpResult wrong = firstAdmin(QStringLiteral("AAAA-AAAA-AAAA"), "manager");
        QCOMPARE(wrong.status, 403);
        JCOMPARE(wrong.json["detail"], Json("Wrong setup code"));
        QCOMPARE(firstAdmin(code, "alice").status, 409); // a name already taken
        for (int i = 0; i < 4; ++i)                      // five wrong codes replace it
            QCOMPARE(firstAdmin(QStringLiteral("BBBB-BBBB-BBBB"), "manager").status, 403);
        // The code that was right a moment ago is now refused, because the five failures replaced
        // it. The server hands out the new one through setupCode().
        QCOMPARE(firstAdmin(code, "manager").status, 403);
        const QString fresh = h->server().setupCode();
        QVERIFY(fresh != code && !fresh.isEmpty());

        const HttpResult made =
            firstAdmin(fresh.toLower(), "manager"); // read off a screen, typed in any case
        QCOMPARE(made.status, 201);
        JCOMPARE(made.json["is_admin"], Json(true));
        // Once an administrator exists there is no code any more, and the route answers 409 even
        // to the code that has just worked.
        QVERIFY(h->server().setupCode().isEmpty());
        JCOMPARE(h->get(QStringLiteral("/setup"), nobody).json, (Json{{"needs_admin", false}}));
        QCOMPARE(firstAdmin(fresh, "second").status, 409);
        QCOMPARE(h->get(QStringLiteral("/admin/users"),
                        h->session(QStringLiteral("manager"), QStringLiteral("97531")))
                     .status,
                 200);
    }

    // Changing a PIN signs the user out everywhere: the session worked before the change and
    // answers 401 after it. The old PIN stops working at the same time, so the holder of the old
    // session cannot open another with it.
    void adminPinChangeEndsOldSessions() {
        const Headers old{
            {"X-MD-Session", h->login(QStringLiteral("bob"), QStringLiteral("5678")).toLatin1()}};
        QCOMPARE(h->get(QStringLiteral("/chat/history"), old).status, 200);
        JCOMPARE(h->put(QStringLiteral("/admin/users/%1").arg(bob), Json{{"pin", "8765"}}, h->admin()).status,
                 200);
        QCOMPARE(h->get(QStringLiteral("/chat/history"), old).status, 401);
        QVERIFY(h->login(QStringLiteral("bob"), QStringLiteral("5678")).isEmpty());
        QVERIFY(!h->login(QStringLiteral("bob"), QStringLiteral("8765")).isEmpty());
    }

    void secretsAreStoredOnlyHashed() {
        QVERIFY(h->addUser(QStringLiteral("dana"), QStringLiteral("Dana"), QStringLiteral("1234")) >
                0); // alice's PIN
        // A session is opened before the files are read, so there is a token that could be found
        // in them.
        const QString token = h->login(QStringLiteral("dana"), QStringLiteral("1234"));
        QVERIFY(!token.isEmpty());
        const auto a = h->server().store().userByName(QStringLiteral("alice"));
        const auto d = h->server().store().userByName(QStringLiteral("dana"));
        QVERIFY(a && d);
        QCOMPARE(a->pin.hash.size(), 32);
        QVERIFY(a->pin.salt != d->pin.salt); // same PIN, different salt, different hash
        QVERIFY(a->pin.hash != d->pin.hash);
        QVERIFY(a->pin.iterations >= 1000);
        QVERIFY(verifyPin(QStringLiteral("1234"), a->pin));
        // A neighbouring PIN must fail, which rules out a check that accepts everything.
        QVERIFY(!verifyPin(QStringLiteral("1235"), a->pin));

        QFile db(QDir(h->dataDir()).filePath(QStringLiteral("mendora.sqlite")));
        // SQLite in write-ahead mode puts recent changes into this side file first, so the new
        // session may not be in the main file yet. Searching the database alone could miss a token
        // written in plain text. The file may also be absent, so opening it is not required.
        QFile wal(db.fileName() + QStringLiteral("-wal"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        QByteArray bytes = db.readAll();
        if (wal.open(QIODevice::ReadOnly))
            bytes += wal.readAll();
        QVERIFY2(!bytes.contains(token.toLatin1()), "session tokens are stored as digests only");
        // The mask keeps the read bits of group and others; comparing with an empty set demands
        // that both are off.
        QCOMPARE(db.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void adminTokenFileIsOwnerOnly() {
        QFile file(h->server().adminTokenPath());
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file has to hold the very token the server accepts. Trimming allows for a line break
        // at its end.
        QCOMPARE(QString::fromLatin1(file.readAll()).trimmed(), h->server().adminToken());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that sockets and network
// replies need without requiring a display. The .moc file is included afterwards because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ContractTest)
#include "ContractTest.moc"
