/*
 * Sends the client's calls to a local fake server and compares what arrives there with a table of
 * expected requests. init() puts a session token into the secret store before a test and cleanup()
 * takes it out, so calls that must go without a session are checked while one is available.
 * Further tests cover a session held by the client itself, a signed-out user and the texts made
 * from failed answers. The calls are coroutines, and QCoro::waitFor() runs the event loop until
 * they finish, which also lets the fake server in the same thread answer.
 */
#include "net/PagingApi.h"

#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/SecretStore.h"

#include <QCoroTask>
#include <QtTest>

#include <functional>

/// Every call of the paging server's client: its method, path and body, and whether the signed-in
/// user's session goes with it.
class PagingApiTest : public QObject {
    Q_OBJECT

    struct Call {
        const char *name;
        // Takes the client as an argument because the server, and with it the base address, exists
        // only once the test runs.
        std::function<QCoro::Task<HttpResponse>(const PagingApi &)> send;
        QByteArray method;
        // Path and query as they go over the wire, already percent-encoded. The note "a+b & c/é"
        // must arrive as a%2Bb%20%26%20c%2F%C3%A9: a bare plus could be read as a blank, a bare &
        // would end the value, and é is two UTF-8 bytes.
        QByteArray target;
        // Compared byte for byte, so key order and the absence of blanks matter. A chat message to
        // everyone leaves recipient_user_id out altogether and does not send null.
        QByteArray body; // "" when none is sent
        bool signedIn;   // carries the session
    };
    // Built once on first use and then kept, so the indexes handed out by the data function still
    // point to the same calls when the test looks them up.
    static const std::vector<Call> &calls() {
        static const std::vector<Call> all = {
            {"probe", [](const PagingApi &a) { return a.probe(); }, "GET", "/rooms", "", false},
            {"rooms", [](const PagingApi &a) { return a.rooms(); }, "GET", "/rooms", "", false},
            {"users", [](const PagingApi &a) { return a.users(std::chrono::seconds(8)); }, "GET",
             "/users/list", "", false},
            {"login",
             [](const PagingApi &a) {
                 return a.login(QStringLiteral("anna"), QStringLiteral("1234"), QStringLiteral("Anna"),
                                std::chrono::seconds(8));
             },
             "POST", "/users/login", R"({"username":"anna","pin":"1234","display_name":"Anna"})", false},
            {"send page", [](const PagingApi &a) { return a.sendPage(3, 7); }, "POST", "/pages",
             R"({"room_id":3,"button_type_id":7})", true},
            {"acknowledge", [](const PagingApi &a) { return a.acknowledge(42); }, "POST",
             "/pages/42/acknowledge", "", true},
            {"broadcast", [](const PagingApi &a) { return a.broadcastAll(7); }, "POST",
             "/pages/broadcast-all", R"({"button_type_id":7})", true},
            {"snooze", [](const PagingApi &a) { return a.snooze(3, 5); }, "POST", "/rooms/3/snooze",
             R"({"minutes":5})", true},
            {"status", [](const PagingApi &a) { return a.setRoomStatus(3, QStringLiteral("doctor_exam")); },
             "PUT", "/rooms/3/status", R"({"status":"doctor_exam"})", true},
            {"note", [](const PagingApi &a) { return a.setRoomNote(3, QStringLiteral("a+b & c/é")); }, "PUT",
             "/rooms/3/note?note=a%2Bb%20%26%20c%2F%C3%A9", "", true},
            {"chat history", [](const PagingApi &a) { return a.chatHistory(200); }, "GET",
             "/chat/history?limit=200", "", true},
            {"chat to everyone",
             [](const PagingApi &a) { return a.chatSend(QStringLiteral("hi"), std::nullopt); }, "POST",
             "/chat/send", R"({"message":"hi"})", true},
            {"chat to one", [](const PagingApi &a) { return a.chatSend(QStringLiteral("hi"), 4); }, "POST",
             "/chat/send", R"({"message":"hi","recipient_user_id":4})", true},
            {"history", [](const PagingApi &a) { return a.pageHistory(500); }, "GET", "/pages?limit=500", "",
             true},
            {"analytics", [](const PagingApi &a) { return a.analyticsSummary(); }, "GET",
             "/analytics/summary", "", true},
            {"bridge status", [](const PagingApi &a) { return a.bridgeStatus(); }, "GET", "/od_bridge/status",
             "", true},
            {"bridge today", [](const PagingApi &a) { return a.bridgeToday(); }, "GET", "/od_bridge/today",
             "", true},
            {"bridge configure",
             [](const PagingApi &a) {
                 // The settings object is passed on as the request body as it is, with nothing
                 // added around it.
                 return a.bridgeConfigure(Json{{"host", "db"}});
             },
             "POST", "/od_bridge/configure", R"({"host":"db"})", true},
            {"bridge test",
             [](const PagingApi &a) {
                 return a.bridgeTest(Json{{"host", "db"}});
             },
             "POST", "/od_bridge/test", R"({"host":"db"})", true},
            {"rename", [](const PagingApi &a) { return a.renameUser(4, QStringLiteral("Anna B.")); }, "PUT",
             "/users/4", R"({"display_name":"Anna B."})", true},
        };
        return all;
    }

  private Q_SLOTS:
    void init() {
        // Waits until the token is really stored. Without that, a call could look for it too early
        // and go out without a session.
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-1")));
    }
    void cleanup() { QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken)); }

    void everyCallGoesWhereItSaysWithTheSessionOnlyOffTheSignInPath_data() {
        QTest::addColumn<int>("index");
        // A row holds just the index and is named after the call, so a failure says which call
        // went wrong.
        for (int i = 0; i < int(calls().size()); ++i)
            QTest::newRow(calls()[size_t(i)].name) << i;
    }
    void everyCallGoesWhereItSaysWithTheSessionOnlyOffTheSignInPath() {
        QFETCH(int, index);
        const Call &call = calls()[size_t(index)];
        FakeHttpServer server;
        server.answerWith(200, "{}");
        const PagingApi api(server.baseUrl(), Timings{});
        const HttpResponse answer = QCoro::waitFor(call.send(api));
        QCOMPARE(answer.status, 200);
        // Exactly one request must have come in, so a repeated or additional request fails here
        // before first() is looked at.
        QCOMPARE(server.requests().size(), 1);
        const FakeHttpServer::Request &request = server.requests().first();
        QCOMPARE(request.method, call.method);
        QCOMPARE(request.target, call.target);
        QCOMPARE(request.body, call.body);
        // The header is looked up by its lower-case name. An absent one gives an empty array,
        // which is what calls without a session are compared with.
        QCOMPARE(request.headers.value("x-md-session"), call.signedIn ? QByteArray("tok-1") : QByteArray());
        // The content type matters only with a body. Calls such as acknowledge are sent as POST
        // with nothing in them, and their header is left unchecked.
        if (!call.body.isEmpty())
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    }

    void aHeldSessionGoesInsteadOfTheKeychains() {
        FakeHttpServer server;
        server.answerWith(200, "[]");
        PagingApi api(server.baseUrl(), Timings{});
        // The store still holds tok-1 from init(), so seeing tok-chat at the server proves that
        // the held session takes precedence.
        api.useSession(QStringLiteral("tok-chat"));
        QCOMPARE(QCoro::waitFor(api.chatHistory(200)).status, 200);
        QCOMPARE(QCoro::waitFor(api.users(std::chrono::seconds(8))).status, 200);
        QCOMPARE(server.requests().at(0).headers.value("x-md-session"), QByteArray("tok-chat"));
        // Checks that the header is absent, which is stricter than comparing with an empty value.
        // A held session must not leak into the user list call.
        QVERIFY(!server.requests().at(1).headers.contains("x-md-session")); // the sign-in path names nobody
    }

    void signedOutNoSessionIsSent() {
        // init() has just stored a token, so it has to be removed again to get the signed-out
        // state.
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
        FakeHttpServer server;
        server.answerWith(401, R"({"detail":"Sign in first"})");
        const PagingApi api(server.baseUrl(), Timings{});
        // A refusal by the server comes back as an ordinary response with its status. It is not
        // thrown, so callers have to look at the status or at failureText().
        const HttpResponse answer = QCoro::waitFor(api.pageHistory(500));
        QCOMPARE(answer.status, 401);
        QVERIFY(!server.requests().first().headers.contains("x-md-session"));
        // The text is made from the status alone. The detail "Sign in first" in the body does not
        // appear in it.
        QCOMPARE(PagingApi::failureText(answer),
                 std::optional<QString>(QStringLiteral("Server returned 401")));
    }

    void failureTexts() {
        // Stands for a request that got no answer: only the error text is filled in, and it is
        // appended to "Cannot reach server: ".
        HttpResponse none;
        none.error = QStringLiteral("Connection refused");
        QCOMPARE(PagingApi::failureText(none),
                 std::optional<QString>(QStringLiteral("Cannot reach server: Connection refused")));
        HttpResponse ok;
        ok.status = 200;
        // No text means that the call succeeded, so callers can use the result as the test for
        // failure.
        QCOMPARE(PagingApi::failureText(ok), std::nullopt);
        HttpResponse refused;
        refused.status = 503;
        QCOMPARE(PagingApi::failureText(refused),
                 std::optional<QString>(QStringLiteral("Server returned 503")));
    }
};

MENDORA_TEST_MAIN(PagingApiTest)
#include "PagingApiTest.moc"
