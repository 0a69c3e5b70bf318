// Bad input never hurts the server: hundreds of malformed bodies and frames, oversized bodies,
// half-sent requests and floods each get refused (4xx with a "detail", or a closed connection),
// change nothing, and leave the server answering. A flood of sign-ins holds neither the PIN checks
// of others nor memory.

#include "LiveHub.h"
#include "ServerHarness.h"

#include <QTcpSocket>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <random>
#include <set>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {

// Sends a live server input it must refuse, then checks how it was refused, that its data is
// unchanged and that it still serves HTTP and WebSocket clients. init() builds a fresh server
// before a test and cleanup() takes it down; tests that need other options put their own server in
// its place. For sign-in floods, a gate shared by test and server stops PIN checks on their worker
// threads, so the number in flight holds still while answers are counted. Malformed bodies come
// from accepted ones with one field changed, from fixed broken texts and from seeded random bytes.
enum class Kind { Int, Text, Bool, Object };

// One route to attack with bad bodies. The two flags default to false, so entries that need no
// credentials can leave them out.
struct Endpoint {
    QByteArray method;
    QString path;
    Json valid; // a body the route accepts
    // The keys to spoil, with the kind the route expects. It selects the list from
    // wrongValuesFor().
    std::vector<std::pair<std::string, Kind>> fields;
    bool admin = false;
    bool session = false;
};

// Gives values that a field of this kind must refuse, including near misses: "1" and 1.5 for an
// integer, "true" for a boolean. 1e300 is a whole number too large for 64 bits. For an object, the
// last value has the right outer shape but a number where a text belongs. null is not among them;
// readersSayWhatIsWrong() covers it for a required integer.
std::vector<Json> wrongValuesFor(Kind kind) {
    switch (kind) {
        case Kind::Int:
            return {"1", 1.5, true, Json::array(), Json::object(), 1e300};
        case Kind::Text:
            return {1, 2.5, false, Json::array({"x"}), Json::object()};
        case Kind::Bool:
            return {1, "true", Json::array(), Json::object()};
        case Kind::Object:
            return {"3:Op 1", 3, Json::array({"Op 1"}), true, Json{{"3", 5}}};
    }
    // The switch returns for each enumerator; this serves the path after it, which a value outside
    // the enum would take.
    return {};
}

// Holds the PIN check of every name but the let-through ones on its worker thread until opened, so
// a test knows exactly which sign-ins are in flight.
class PinGate {
  public:
    explicit PinGate(std::set<QString> letThrough) : m_letThrough(std::move(letThrough)) {}
    // Blocks the calling thread until open() is called, unless the name is let through. The
    // condition is tested before the first wait, so a check that arrives after open() passes
    // straight on, and a spurious wake-up goes back to waiting.
    void hold(const QString &username) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open || m_letThrough.count(username) > 0; });
    }
    void open() {
        {
            // The flag is set under the mutex so that a thread between testing it and going to
            // sleep cannot miss the change. The inner scope releases the mutex before the
            // notification, so woken threads need not wait for it.
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Goes from false to true once and is not set back, so a test that wants to hold checks needs
    // a new gate.
    bool m_open = false;
    const std::set<QString> m_letThrough;
};

// Returns 2 to 81 bytes: one starting character, then 1 to 80 from an alphabet of JSON
// punctuation, digits, letters, a control character and bytes that are not valid UTF-8 by
// themselves. The generator is the caller's, and with its fixed seed a failing input turns up
// again on the next run.
QByteArray randomGarbage(std::mt19937 &rng) {
    static const char alphabet[] = "{}[]\":,.0123456789abcdefnulltrue \\\x01\xff\xc3";
    const int length = 1 + int(rng() % 80);
    QByteArray out;
    out.append("{[\"x0"[rng() % 5]); // never blank: a blank body means "no body" to some routes
    for (int i = 0; i < length; ++i)
        out.append(alphabet[rng() % (sizeof(alphabet) - 1)]);
    return out;
}

} // namespace

class RobustnessTest : public QObject {
    Q_OBJECT

  private:
    // Replaced by tests that need special options. Assigning a new harness builds the new server
    // first and destroys the old one afterwards.
    std::unique_ptr<ServerHarness> h;
    // Alice's session on the server that init() made. startGated() and wrongPinTableStaysBounded()
    // swap the server without updating it, so snapshot() belongs in tests that keep the first
    // server.
    QByteArray token;
    qint64 aliceId = 0;

    // Collects what several routes answer into one value, so that comparing a snapshot from before
    // with one from after shows whether bad input changed anything. The chat history is read with
    // alice's session and the admin route with the admin headers.
    Json snapshot() {
        return Json{{"rooms", h->get(QStringLiteral("/rooms")).json},
                    {"types", h->get(QStringLiteral("/admin/users"), h->admin()).json},
                    {"users", h->get(QStringLiteral("/users/list")).json},
                    {"pages", h->get(QStringLiteral("/pages?limit=1000")).json},
                    {"chat", h->get(QStringLiteral("/chat/history"), {{"X-MD-Session", token}}).json},
                    {"bridge", h->get(QStringLiteral("/od_bridge/status")).json}};
    }

    // Shared by the test, which opens it, and the server's callback, which waits at it.
    std::shared_ptr<PinGate> gate;
    // The time, in ms, that the server of wrongPinTableStaysBounded() reads through its clock
    // function. It must be set before that server is built.
    qint64 fakeNow = 0;

    /// A fresh server whose PIN checks wait at the gate, all but alice's.
    bool startGated() {
        // Alice has to be let through, because the sign-in at the end of this function runs a PIN
        // check itself and would otherwise wait at a gate nobody opens.
        gate = std::make_shared<PinGate>(std::set<QString>{QStringLiteral("alice")});
        // The callback captures its own shared pointer to the gate, so the gate lives as long as
        // the server may call it, whatever happens to the member.
        h = std::make_unique<ServerHarness>([g = gate](ServerOptions &o) {
            o.beforePinCheck = [g](const QString &username) { g->hold(username); };
        });
        // Failure is reported as false for the caller's QVERIFY, since that macro uses a plain
        // return and does not fit a function returning bool.
        return h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111")) > 0 &&
               !h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).isEmpty();
    }
    // Starts a sign-in and returns without waiting for the answer, so a test can keep many in
    // flight. The address given as from is the one the server sees as the client's, which lets one
    // machine play several clients. The caller must keep the returned object for as long as it
    // needs the answer.
    std::unique_ptr<RawRequest> signIn(const QString &from, const QString &username, const QString &pin) {
        return std::make_unique<RawRequest>(h->server().port(), from, "POST", QStringLiteral("/users/login"),
                                            signInBody(username, pin));
    }

    // Tries both ways in: a plain HTTP request, then a new WebSocket link that has to receive its
    // INIT frame. A server that accepts connections but no longer handles them fails here.
    bool stillAnswers() {
        if (h->get(QStringLiteral("/rooms")).status != 200)
            return false;
        WsClient fresh;
        return fresh.open(h->wsUrl(), h->defaultToken()) && fresh.next("INIT").has_value();
    }

  private Q_SLOTS:
    void init() {
        h = std::make_unique<ServerHarness>();
        // The ids must be 1 because the request bodies and paths in the tests below have them
        // written in, such as /rooms/1/status.
        QVERIFY(h->addRoom(QStringLiteral("Op 1")) == 1);
        QVERIFY(h->addType(QStringLiteral("Doctor Needed")) == 1);
        aliceId = h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111"));
        token = h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111")).toLatin1();
        QVERIFY(!token.isEmpty());
    }
    void cleanup() {
        // Qt Test calls this even when a check has failed and the test returned early, so the gate
        // may still be closed here. The order matters: open the gate, stop the server, then let go
        // of the gate.
        if (gate)
            gate->open(); // the server waits for its PIN checks when it stops
        h.reset();
        gate.reset();
    }

    // A body's value of the wrong kind is answered 400 with the key and what it must be.
    void readersSayWhatIsWrong_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        // An empty detail means the reader must accept the value.
        QTest::addColumn<QString>("detail");
        QTest::newRow("integer, absent") << "reqInt" << QByteArray(R"({})") << "\"v\" is required";
        QTest::newRow("integer, null") << "reqInt" << QByteArray(R"({"v":null})") << "\"v\" is required";
        QTest::newRow("integer, 1.5") << "optInt" << QByteArray(R"({"v":1.5})") << "\"v\" must be an integer";
        // The number is 2^64 - 1: it fits an unsigned 64-bit integer but not the signed one that
        // the reader returns.
        QTest::newRow("integer, beyond 64 bits")
            << "optInt" << QByteArray(R"({"v":18446744073709551615})") << "\"v\" is out of range";
        QTest::newRow("text, absent") << "reqString" << QByteArray(R"({})") << "\"v\" is required";
        QTest::newRow("text, a number") << "optString" << QByteArray(R"({"v":3})") << "\"v\" must be a text";
        QTest::newRow("boolean, a text")
            << "optBool" << QByteArray(R"({"v":"yes"})") << "\"v\" must be true or false";
        QTest::newRow("all well") << "reqInt" << QByteArray(R"({"v":3})") << "";
    }
    void readersSayWhatIsWrong() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, detail);
        // Parsed outside the try block, so the JSON in the table must itself be a valid object;
        // the readers are what is under test.
        const Json body = parseObject(json);
        QString said;
        try {
            // A name not listed here falls through to optBool, so a new reader in the table needs
            // its own branch.
            if (reader == u"reqInt")
                (void)reqInt(body, "v");
            else if (reader == u"optInt")
                (void)optInt(body, "v");
            else if (reader == u"reqString")
                (void)reqString(body, "v");
            else if (reader == u"optString")
                (void)optString(body, "v");
            else
                (void)optBool(body, "v");
        } catch (const HttpError &e) {
            QCOMPARE(e.status(), 400);
            said = QString::fromStdString(e.what());
        }
        // If nothing was thrown, said is still empty, which fails a row that expects a message and
        // passes the one that expects none.
        QCOMPARE(said, detail);
    }

    void signInsPastTheCapAreTurnedAway_data() {
        QTest::addColumn<QStringList>("held");   // the client address of each sign-in kept in flight
        QTest::addColumn<QString>("turnedAway"); // the address of the one past the cap
        QTest::newRow("one address past its share")
            << QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2")}
            << QStringLiteral("127.0.0.2");
        QStringList many;
        // Four addresses with two sign-ins each make eight in flight, none of them over its own
        // share. The ninth comes from an address with nothing in flight, so just the total can
        // turn it away.
        for (int i = 2; i <= 5; ++i)
            many << QStringLiteral("127.0.0.%1").arg(i) << QStringLiteral("127.0.0.%1").arg(i);
        QTest::newRow("many addresses past the total") << many << QStringLiteral("127.0.0.9");
    }
    void signInsPastTheCapAreTurnedAway() {
        QFETCH(QStringList, held);
        QFETCH(QString, turnedAway);
        QVERIFY(startGated());
        std::vector<std::unique_ptr<RawRequest>> flood;
        for (const QString &from : held) {
            flood.push_back(
                signIn(from, QStringLiteral("flood-%1").arg(flood.size()), QStringLiteral("0000")));
            // Waits until this check is counted before sending the next one. Without it the
            // request meant to be over the cap could overtake a held one and take its place.
            QTRY_COMPARE(h->server().pinChecksInFlight(), int(flood.size()));
        }
        // The gate is still closed and this name is not let through, so an answer can arrive only
        // if the server refuses before starting the PIN check.
        const auto over = signIn(turnedAway, QStringLiteral("flood-over"), QStringLiteral("0000"));
        QVERIFY(over->wait());
        QCOMPARE(over->status(), 429);
        QVERIFY(over->json().is_object() && over->json()["detail"].is_string());
        bool number = false;
        QVERIFY2(over->header("Retry-After").toInt(&number) > 0 && number, over->header("Retry-After"));
        QCOMPARE(h->server().pinChecksInFlight(), int(held.size())); // turned away, not queued

        // The held checks now run to their end and fail with 401, as the names are unknown. A 429
        // here would mean that a sign-in already taken on was dropped.
        gate->open();
        for (const auto &r : flood) {
            QVERIFY(r->wait());
            QCOMPARE(r->status(), 401);
        }
        // Compared once, without retrying: a check must have left the count by the time its answer
        // has arrived.
        QCOMPARE(h->server().pinChecksInFlight(), 0);
        const auto later = signIn(turnedAway, QStringLiteral("flood-later"), QStringLiteral("0000"));
        QVERIFY(later->wait());
        QCOMPARE(later->status(), 401); // once the checks are done there is room again
    }

    void aSignInFromAnotherAddressIsAnsweredDuringAFlood() {
        QVERIFY(startGated());
        std::vector<std::unique_ptr<RawRequest>> flood;
        for (int i = 0; i < 40; ++i)
            flood.push_back(signIn(QStringLiteral("127.0.0.2"), QStringLiteral("flood-%1").arg(i),
                                   QStringLiteral("0000")));
        // The real sign-in must start when the flood already holds its share of two; sent earlier,
        // it would prove nothing about a server under load.
        QTRY_VERIFY(h->server().pinChecksInFlight() >= 2);

        // Alice passes the gate, so her answer depends on the flood leaving her a place under the
        // cap and a thread to run the check.
        const auto real =
            signIn(QStringLiteral("127.0.0.3"), QStringLiteral("alice"), QStringLiteral("1111"));
        QVERIFY2(real->wait(), "the real sign-in is answered while the flood's checks are held");
        QCOMPARE(real->status(), 200);
        QVERIFY(real->json()["token"].is_string());
        auto answered = [&](int status) {
            return int(std::count_if(flood.begin(), flood.end(),
                                     [&](const auto &r) { return r->status() == status; }));
        };
        // Of the 40 sign-ins, two wait at the gate and 40 - 2 = 38 get a 429. The gate is still
        // closed, so none can have a 401 yet.
        QTRY_COMPARE(answered(429), 38); // all but the flood's share were turned away at once
        QCOMPARE(h->server().pinChecksInFlight(), 2);
        gate->open();
        QTRY_COMPARE(answered(401), 2);
    }

    void overlongSignInsAreRefusedBeforeAnyPinCheck_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("pin");
        QTest::newRow("65-character name") << QString(65, QLatin1Char('a')) << QStringLiteral("1111");
        // 61,440 characters still fit under the cap on bodies, so the answer expected is 400 for
        // the name and not 413 for the size.
        QTest::newRow("60 KB name") << QString(60 * 1024, QLatin1Char('n')) << QStringLiteral("1111");
        QTest::newRow("65-digit PIN") << QStringLiteral("alice") << QString(65, QLatin1Char('1'));
    }
    void overlongSignInsAreRefusedBeforeAnyPinCheck() {
        QFETCH(QString, username);
        QFETCH(QString, pin);
        QVERIFY(startGated()); // a PIN check of any name but alice's would wait at the gate: no answer
        const HttpResult r = h->send("POST", QStringLiteral("/users/login"), signInBody(username, pin));
        QCOMPARE(r.status, 400);
        QVERIFY(r.hasDetail());
        QCOMPARE(h->server().pinChecksInFlight(), 0);
        // This matters most for the row with alice's name: the gate does not hold her, so a PIN
        // check would go unnoticed there if it did not leave a failure entry.
        QCOMPARE(h->server().loginFailureEntries(), 0);
    }

    void wrongPinTableStaysBounded() {
        // Set before the server is built, because its clock function reads this member.
        fakeNow = QDateTime::currentMSecsSinceEpoch();
        h = std::make_unique<ServerHarness>([this](ServerOptions &o) {
            o.maxLoginFailureEntries = 3;
            o.clock = [this] { return fakeNow; };
        });
        auto wrongPin = [&](const QString &name) {
            return h->send("POST", QStringLiteral("/users/login"), signInBody(name, QStringLiteral("0000")))
                .status;
        };
        // The padding makes long names that stay under the 65 characters refused elsewhere:
        // "stranger-199-" has 13, and with 50 more the name has 63. Each one therefore reaches the
        // PIN check and gets a 401.
        for (int i = 0; i < 200; ++i) // distinct names, as a flood sends them
            QCOMPARE(wrongPin(QStringLiteral("stranger-%1-").arg(i) + QString(50, QLatin1Char('x'))), 401);
        QVERIFY2(h->server().loginFailureEntries() <= 3,
                 qPrintable(QString::number(h->server().loginFailureEntries())));

        QVERIFY(h->addUser(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("2222")) > 0);
        // Five wrong PINs lock bob out, so his entry is now one the table must keep.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(wrongPin(QStringLiteral("bob")), 401);
        const QStringList staff = {QStringLiteral("ann"), QStringLiteral("ben"), QStringLiteral("cat"),
                                   QStringLiteral("dan"), QStringLiteral("eve")};
        // Five more names fail once each, more than the three entries allowed, so the table has to
        // give up entries. Bob's must not be among them, or a flood of other names would lift his
        // lock.
        for (const QString &name : staff) {
            QVERIFY(h->addUser(name, name, QStringLiteral("1234")) > 0);
            QCOMPARE(wrongPin(name), 401);
            QVERIFY(h->server().loginFailureEntries() <= 3);
        }
        // The PIN is right, so the empty token can come only from the lock.
        QVERIFY(h->login(QStringLiteral("bob"), QStringLiteral("2222")).isEmpty()); // still locked out

        fakeNow += 6 * 60 * 1000; // the lock and the window are over
        QVERIFY(!h->login(QStringLiteral("bob"), QStringLiteral("2222")).isEmpty());
        // A new failure after the old ones have run out. The count of 1 below is ann's fresh
        // entry.
        QCOMPARE(wrongPin(QStringLiteral("ann")), 401);
        QCOMPARE(h->server().loginFailureEntries(), 1); // the old entries were dropped
    }

    void malformedBodiesAreRefusedAndChangeNothing() {
        // Each body must be one the route accepts as it stands. Otherwise a refusal could come
        // from something other than the field being spoiled. The ids in paths and bodies are those
        // made by init().
        const std::vector<Endpoint> endpoints = {
            {"POST",
             "/pages",
             Json{{"room_id", 1}, {"button_type_id", 1}},
             {{"room_id", Kind::Int}, {"button_type_id", Kind::Int}}},
            {"POST", "/pages/broadcast-all", Json{{"button_type_id", 1}}, {{"button_type_id", Kind::Int}}},
            {"POST",
             "/users/login",
             Json{{"username", "alice"}, {"pin", "1111"}},
             {{"username", Kind::Text}, {"pin", Kind::Text}}},
            {"PUT", "/rooms/1/status", Json{{"status", "checkout"}}, {{"status", Kind::Text}}},
            {"POST", "/rooms/1/snooze", Json{{"minutes", 5}}, {{"minutes", Kind::Int}}},
            {"POST",
             "/chat/send",
             Json{{"message", "hi"}, {"recipient_user_id", 1}},
             {{"message", Kind::Text}, {"recipient_user_id", Kind::Int}},
             false,
             true},
            {"PUT", "/users/1", Json{{"display_name", "Al"}}, {{"display_name", Kind::Text}}, false, true},
            {"POST",
             "/od_bridge/configure",
             Json{{"host", "h"},
                  {"port", 3306},
                  {"user", "u"},
                  {"password", "p"},
                  {"database", "d"},
                  {"poll_interval", 5},
                  {"show_provider", true},
                  {"auto_alert_on_seated", false},
                  {"auto_clear_on_complete", true},
                  {"operatory_map", Json::object()}},
             {{"host", Kind::Text},
              {"port", Kind::Int},
              {"user", Kind::Text},
              {"password", Kind::Text},
              {"database", Kind::Text},
              {"poll_interval", Kind::Int},
              {"show_provider", Kind::Bool},
              {"auto_alert_on_seated", Kind::Bool},
              {"auto_clear_on_complete", Kind::Bool},
              {"operatory_map", Kind::Object}},
             false,
             true},
            {"POST",
             "/admin/rooms",
             Json{{"name", "Lab"}, {"color", "#123456"}},
             {{"name", Kind::Text}, {"color", Kind::Text}},
             true},
            {"POST",
             "/admin/users",
             Json{{"username", "zed"}, {"pin", "1234"}},
             {{"username", Kind::Text}, {"pin", Kind::Text}},
             true},
        };

        const Json before = snapshot();
        std::mt19937 rng(7);
        int sent = 0;
        for (const Endpoint &e : endpoints) {
            Headers headers;
            // Credentials must be right here: the check below takes any 4xx, so a 401 for a
            // missing session would pass without the body having been looked at.
            if (e.admin)
                headers = h->admin();
            if (e.session)
                headers.append({"X-MD-Session", token});
            // Broken JSON, then valid JSON that is not an object. The body with a zero byte is
            // given its length, since without it the QByteArray would end at that byte, after six
            // characters. The last one is 60,000 bytes, small enough for the cap on size, so it
            // tests the depth of nesting.
            std::vector<QByteArray> bodies = {"{",
                                              "}",
                                              "[]",
                                              "null",
                                              "42",
                                              "\"text\"",
                                              "{\"a\":}",
                                              "{'a':1}",
                                              "{\"a\":1,}",
                                              "\xff\xfe{}",
                                              QByteArray("{\"a\":\"\0\"}", 10),
                                              QByteArray(30000, '[') + QByteArray(30000, ']')};
            for (const auto &[key, kind] : e.fields)
                for (const Json &wrong : wrongValuesFor(kind)) {
                    // Starts from a fresh copy of the valid body, so one field is wrong at a time
                    // and an earlier change cannot hide a later one. For /pages, two integer
                    // fields with six values each give 12 bodies.
                    Json body = e.valid;
                    body[key] = wrong;
                    bodies.push_back(dumpBytes(body));
                }
            for (int i = 0; i < 12; ++i)
                bodies.push_back(randomGarbage(rng));
            for (const QByteArray &body : bodies) {
                const HttpResult r = h->send(e.method, e.path, body, headers);
                ++sent;
                QVERIFY2(r.status >= 400 && r.status < 500,
                         qPrintable(QStringLiteral("%1 %2 %3 -> %4")
                                        .arg(QString::fromLatin1(e.method), e.path,
                                             QString::fromLatin1(body.left(80)))
                                        .arg(r.status)));
                QVERIFY2(r.hasDetail(), r.body.constData());
            }
        }
        // Guards against lists that shrink unnoticed. As they stand, 10 routes get 12 fixed and 12
        // random bodies each, and 124 more with a wrong field: 364 in all.
        QVERIFY(sent >= 300);
        JCOMPARE(snapshot(), before);
        QVERIFY(stillAnswers());
    }

    void oversizedBodiesAreCapped_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("just over the cap") << 70 * 1024;
        QTest::newRow("well over the cap") << 200 * 1024;
        QTest::newRow("huge") << 8 * 1024 * 1024;
    }
    void oversizedBodiesAreCapped() {
        QFETCH(int, size);
        // Apart from its size the body is a complete page request for an existing room and type.
        // If the cap failed, a page could be created and the count below would show it.
        const QByteArray body =
            "{\"room_id\":1,\"button_type_id\":1,\"pad\":\"" + QByteArray(size, 'x') + "\"}";
        const HttpResult r = h->send("POST", QStringLiteral("/pages"), body);
        // Either the answer arrives (413 with a detail) or the server closes on the sender mid-upload.
        QVERIFY2(r.status == 413 || (r.status == 0 && r.error != QNetworkReply::NoError),
                 qPrintable(QString::number(r.status)));
        // A status of 0 means that no answer was received, so there is a detail to check only with
        // 413.
        if (r.status == 413)
            QVERIFY(r.hasDetail());
        QCOMPARE(h->get(QStringLiteral("/pages")).json.size(), size_t(0));
        QVERIFY(stillAnswers());
    }

    void halfSentRequestsAndGarbageDoNotHurt() {
        // Requests that stop in the body, in the headers or in the first line, one that announces
        // far more bytes than it sends, and some that do not speak the expected protocol.
        const QList<QByteArray> partials = {
            "POST /pages HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
            "1000\r\n\r\n{\"room_id\":",
            "POST /pages HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999\r\n\r\nabc",
            "GET /rooms HTTP/1.1\r\nHost: x\r\n",
            "GET /ro",
            "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http at all",
            "BREW /coffee HTCPCP/1.0\r\n\r\n",
            "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", // no key
        };
        for (int round = 0; round < 5; ++round) {
            for (const QByteArray &bytes : partials) {
                QTcpSocket raw;
                raw.connectToHost(QHostAddress::LocalHost, h->server().port());
                QVERIFY(raw.waitForConnected(5000));
                raw.write(bytes);
                // The bytes have to be written out first, because abort() throws away what is
                // still in the socket's buffer.
                QVERIFY(raw.waitForBytesWritten(5000));
                // Rounds 1 and 3 cut the connection off, rounds 0, 2 and 4 close it in order, so
                // each partial request meets both endings.
                if (round % 2)
                    raw.abort(); // gone mid-request
                else
                    raw.disconnectFromHost();
            }
        }
        QVERIFY(stillAnswers());
        QCOMPARE(h->get(QStringLiteral("/pages")).json.size(), size_t(0));
    }

    void malformedAndFloodingFramesDoNotHurt() {
        const Json before = snapshot();
        WsClient bad;
        QVERIFY(bad.open(h->wsUrl())); // a stranger's link: no session
        std::mt19937 rng(11);
        // Texts that are not JSON, JSON that is not an object, events of the wrong type or
        // unknown, and known events with missing or wrong fields. INIT is an event the server
        // itself sends.
        const std::vector<QString> fixed = {
            QStringLiteral("not json"),
            QStringLiteral("[]"),
            QStringLiteral("42"),
            QStringLiteral("null"),
            QStringLiteral("{\"event\":5}"),
            QStringLiteral("{\"event\":null}"),
            QStringLiteral("{\"event\":[\"PING\"]}"),
            QStringLiteral("{\"event\":\"NOPE\"}"),
            QStringLiteral("{\"event\":\"REGISTER\",\"device_id\":7,\"token\":[]}"),
            QStringLiteral("{\"event\":\"REGISTER\",\"token\":{\"a\":1}}"),
            QStringLiteral("{\"event\":\"CHAT_MESSAGE\",\"content\":5,\"to_device_id\":\"x\"}"),
            QStringLiteral("{\"event\":\"CHAT_MESSAGE\",\"content\":\"hi\",\"to_device_id\":[1]}"),
            QStringLiteral("{\"event\":\"CHAT_MESSAGE\"}"),
            QStringLiteral("{\"event\":\"PAGE\",\"room_id\":1}"),
            QStringLiteral("{\"event\":\"PONG\",\"device_id\":{}}"),
            QStringLiteral("{\"event\":\"INIT\"}"),
        };
        int frames = 0;
        for (int round = 0; round < 10; ++round) {
            for (const QString &f : fixed) {
                bad.sendRaw(f);
                ++frames;
            }
            for (int i = 0; i < 15; ++i) {
                // fromUtf8 replaces invalid bytes, so these travel as proper text frames and the
                // server's own parsing is what gets tested.
                bad.sendRaw(QString::fromUtf8(randomGarbage(rng)));
                ++frames;
            }
        }
        // 16 fixed and 15 random frames in 10 rounds make 310.
        QVERIFY(frames >= 300);
        QVERIFY(stillAnswers());

        WsClient flood; // far more frames per second than the server reads
        QVERIFY(flood.open(h->wsUrl(), h->defaultToken()));
        for (int i = 0; i < 3000; ++i)
            flood.sendRaw(QStringLiteral("{\"event\":\"PONG\",\"device_id\":\"flood\"}"));
        QVERIFY(stillAnswers());
        // Sent straight through the hub inside the test's process. Its arrival shows that the
        // flooding client is still registered and still receives.
        h->server().hub().broadcast(Json{{"event", "MARK"}}); // excess frames are dropped, the link stays
        QVERIFY(flood.next("MARK"));
        QVERIFY(flood.isOpen());

        WsClient huge; // one message over the size cap
        QVERIFY(huge.open(h->wsUrl(), h->defaultToken()));
        // The id alone is 204,800 characters. Unlike a flood of small frames, which costs the
        // sender just the excess, a message of this size must end the link.
        huge.sendRaw(QStringLiteral("{\"event\":\"REGISTER\",\"device_id\":\"%1\"}")
                         .arg(QString(200 * 1024, QLatin1Char('d'))));
        QTRY_VERIFY_WITH_TIMEOUT(!huge.isOpen(), 5000);

        QVERIFY(stillAnswers());
        JCOMPARE(snapshot(), before);
        // The link without a session sent several CHAT_MESSAGE frames; none may have come back to
        // it. The object test comes first because a key can be looked up only in an object.
        for (const Json &frame : bad.frames())
            QVERIFY(!frame.is_object() || frame["event"] != "CHAT_MESSAGE"); // nothing was relayed
    }
};

QTEST_GUILESS_MAIN(RobustnessTest)
#include "RobustnessTest.moc"
