/*
 * Tests SignInController against a fake server: reading the staff and room lists, checking the
 * form, sending the sign-in, storing the session, and creating a practice's first administrator.
 * init() clears what earlier sign-ins stored and sets up a new server with the usual lists. A test
 * then changes routes or preferences as it needs, calls openScreen(), which returns once loading
 * has ended, and mostly goes on with signInAs(). Sign-in finishes later, so tests wait for
 * error(), signingIn() or the signedIn signal. Users and rooms are chosen by list position, with
 * -1 for none, while the preferences keep the room's id.
 */
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Timings.h"
#include "session/SignInController.h"

using namespace std::chrono_literals;

namespace {
// Staff and rooms as a practice server lists them; the odd entries are the point.
const QByteArray kStaff = R"([
  {"id":1,"user_name":"drsmith","display_name":"Dr. Smith"},
  {"id":2,"username":"anna"},
  {"id":3,"user_name":"bob","display_name":""},
  {"id":4},
  {"id":null,"user_name":null,"username":"carol","display_name":null}
])";
// Positions 0, 1 and 2 carry the ids 11, 12 and 13. Keeping the two apart matters below: choosing
// room 2 has to store id 13.
const QByteArray kRooms =
    R"([{"id":11,"name":"Op 1"},{"id":12,"name":"Op 2"},{"id":13,"name":"Front Desk"}])";
} // namespace

class SignInTest : public QObject {
    Q_OBJECT
    Preferences &prefs = Preferences::instance();
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<SignInController> controller;

    // Loads both lists as the screen does when it opens. Routes and preferences have to be in
    // place before this call, since start() reads the lists and the stored choice is applied by
    // the time loading ends.
    void openScreen() {
        controller = std::make_unique<SignInController>();
        controller->setTimeContext(&time);
        controller->setServerUrl(server->baseUrl());
        controller->start();
        QTRY_VERIFY(!controller->loading());
    }
    // waitFor() keeps the event loop running until the secret store has answered, so the tests can
    // use the token like a plain value.
    QString token() {
        return QCoro::waitFor(SecretStore::instance().read(QStringLiteral("md_session_token")));
    }
    // Takes list positions, not ids, and returns without waiting for the result. Passing -1 leaves
    // the user or the room unchosen.
    void signInAs(int user, const QString &pin, int room) {
        controller->selectUser(user);
        controller->setPin(pin);
        controller->selectRoom(room);
        controller->signIn();
    }

    // The controller gets the address of this member, so it must not outlive it; cleanup() drops
    // the controller after each test.
    TimeContext time;

  private Q_SLOTS:
    void init() {
        clearPreferences();
        // These values would otherwise carry over: a user or room stored by one test would be
        // preselected in the next, and the checks that nothing was stored would fail.
        for (const char *key : {"md_username", "md_display_name", "md_user_id", "md_room_id", "md_room_name"})
            prefs.remove(QString::fromLatin1(key));
        // The token is kept in the secret store and not in the preferences, so it has to be
        // removed separately.
        QCoro::waitFor(SecretStore::instance().remove(QStringLiteral("md_session_token")));
        time.timings.signInDeadline = 400ms;
        // A new server for each test drops the routes that the last one replaced and starts the
        // list of received requests from empty.
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /users/list", 200, kStaff);
        server->route("GET /rooms", 200, kRooms);
    }
    void cleanup() {
        // The controller goes first, so it is never left talking to a server that has been
        // destroyed.
        controller.reset();
        server.reset();
    }

    void staffListReadingRules() {
        openScreen();
        QVERIFY(controller->error().isEmpty());
        QStringList shown, names;
        // Five entries come in and four remain. Entry 4 has no name of either kind and is dropped;
        // carol stays, because a null "user_name" falls back to "username" and a null id is
        // accepted.
        for (const StaffMember &u : controller->userList()) {
            names << u.username;
            shown << u.shownName();
        }
        // The entry without any name is dropped; "username" alone is enough; an empty display name shows the
        // user name.
        QCOMPARE(names, (QStringList{"drsmith", "anna", "bob", "carol"}));
        QCOMPARE(shown, (QStringList{"Dr. Smith", "anna", "bob", "carol"}));
        // The user name is filled in as the display name when the list is read, not just when it
        // is shown.
        QCOMPARE(controller->userList().at(1).displayName, QStringLiteral("anna"));
        QCOMPARE(controller->roomList().size(), 3);
        QCOMPARE(controller->selectedUser(), -1);
        QCOMPARE(controller->selectedRoom(), -1);
        QCOMPARE(server->requestsTo("GET /users/list").size(), 1);
        QCOMPARE(server->requestsTo("GET /rooms").size(), 1);
    }

    void lastSignInIsPreselected_data() {
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<int>("storedRoom");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("room");
        // anna is at position 1 in the staff list and id 12 at position 1 in the room list. User
        // and room are looked up separately, so in the next two rows one is found without the
        // other.
        QTest::newRow("both") << "anna" << 12 << 1 << 1;
        QTest::newRow("room gone, user kept") << "anna" << 99 << 1 << -1;
        // User names are compared with regard to case, so "Anna" does not find "anna"; id 13 still
        // gives position 2.
        QTest::newRow("user name in other case") << "Anna" << 13 << -1 << 2;
        QTest::newRow("nothing stored") << "" << -1 << -1 << -1;
    }
    void lastSignInIsPreselected() {
        QFETCH(QString, storedUser);
        QFETCH(int, storedRoom);
        QFETCH(int, user);
        QFETCH(int, room);
        // An empty name or a negative id stands for a key that was never stored, so nothing is
        // written for it.
        if (!storedUser.isEmpty())
            prefs.setString(QStringLiteral("md_username"), storedUser);
        if (storedRoom >= 0)
            prefs.setInt(QStringLiteral("md_room_id"), storedRoom);
        openScreen();
        QCOMPARE(controller->selectedUser(), user);
        QCOMPARE(controller->selectedRoom(), room);
    }

    void loadingOutcomes_data() {
        QTest::addColumn<int>("usersStatus");
        QTest::addColumn<QByteArray>("usersBody");
        QTest::addColumn<int>("roomsStatus");
        QTest::addColumn<QByteArray>("roomsBody");
        QTest::addColumn<int>("users");
        QTest::addColumn<int>("rooms");
        QTest::addColumn<QString>("error");
        // A refusal by status empties that one list and gives no message; the other list stays
        // usable. The rows with a 200 and an unreadable body, or with no answer, empty both lists
        // and show the error.
        QTest::newRow("staff list refused: empty, no message")
            << 403 << QByteArray("{}") << 200 << kRooms << 0 << 3 << "";
        QTest::newRow("rooms refused: empty") << 200 << kStaff << 500 << QByteArray("oops") << 4 << 0 << "";
        QTest::newRow("staff list not a list")
            << 200 << QByteArray(R"({"users":[]})") << 200 << kRooms << 0 << 0 << "Cannot reach server.";
        QTest::newRow("staff name of wrong type")
            << 200 << QByteArray(R"([{"user_name":5}])") << 200 << kRooms << 0 << 0 << "Cannot reach server.";
        // An id given as text spoils the whole load, although an absent or null id is accepted, as
        // kStaff shows.
        QTest::newRow("staff id text") << 200 << QByteArray(R"([{"id":"1","username":"x"}])") << 200 << kRooms
                                       << 0 << 0 << "Cannot reach server.";
        // The staff list is good here and still ends up empty: one bad room discards both lists.
        QTest::newRow("a room with a numeric name")
            << 200 << kStaff << 200 << QByteArray(R"([{"id":1,"name":5}])") << 0 << 0
            << "Cannot reach server.";
        QTest::newRow("rooms not JSON")
            << 200 << kStaff << 200 << QByteArray("<html>") << 0 << 0 << "Cannot reach server.";
        QTest::newRow("rooms never answer")
            << 200 << kStaff << 0 << QByteArray() << 0 << 0 << "Cannot reach server.";
    }
    void loadingOutcomes() {
        QFETCH(int, usersStatus);
        QFETCH(QByteArray, usersBody);
        QFETCH(int, roomsStatus);
        QFETCH(QByteArray, roomsBody);
        QFETCH(int, users);
        QFETCH(int, rooms);
        QFETCH(QString, error);
        server->route("GET /users/list", usersStatus, usersBody);
        server->route("GET /rooms", roomsStatus, roomsBody);
        openScreen();
        QCOMPARE(controller->userList().size(), users);
        QCOMPARE(controller->roomList().size(), rooms);
        QCOMPARE(controller->error(), error);
    }

    void serverGoneWhileLoading() {
        server->route("GET /users/list", 0, {});
        server->route("GET /rooms", 0, {});
        // Returns although neither list is ever answered, which shows that loading ends by itself.
        openScreen();
        QCOMPARE(controller->error(), QStringLiteral("Cannot reach server."));
        QVERIFY(controller->userList().isEmpty());
    }

    void validationOrder_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("error");
        // Name, PIN and room are checked in this order and the first one missing is reported, so a
        // form with nothing filled in asks for the name alone. Position 0 is a real choice; only
        // -1 counts as none.
        QTest::newRow("nothing at all") << -1 << "" << -1 << "Select your name.";
        QTest::newRow("no user, pin and room") << -1 << "1234" << 0 << "Select your name.";
        QTest::newRow("user, no pin") << 0 << "" << -1 << "Enter your PIN.";
        // The PIN is trimmed before it is checked, so three blanks count as no PIN.
        QTest::newRow("user, blank pin") << 0 << "   " << 0 << "Enter your PIN.";
        QTest::newRow("user and pin, no room") << 0 << "1234" << -1 << "Select the room you are in.";
    }
    void validationOrder() {
        QFETCH(int, user);
        QFETCH(QString, pin);
        QFETCH(int, room);
        QFETCH(QString, error);
        openScreen();
        signInAs(user, pin, room);
        QTRY_COMPARE(controller->error(), error);
        QVERIFY(!controller->signingIn());
        // A form that fails the check must not reach the server.
        QVERIFY(server->requestsTo("POST /users/login").isEmpty());
    }

    void requestCarriesTheTrimmedPinInKeyOrder() {
        // With a 401 the attempt ends and signingIn() goes off, which the wait below needs; after
        // a success it would stay on.
        server->route("POST /users/login", 401, "{}");
        openScreen();
        signInAs(0, QStringLiteral("  1234 "), 0);
        QVERIFY(controller->signingIn());
        QTRY_VERIFY(!controller->signingIn());
        const auto posts = server->requestsTo("POST /users/login");
        QCOMPARE(posts.size(), 1);
        // Compared byte by byte, so the order of the keys counts too: a writer that sorted them
        // would put "display_name" first and fail here.
        QCOMPARE(posts[0].body,
                 QByteArray(R"({"username":"drsmith","pin":"1234","display_name":"Dr. Smith"})"));
        QCOMPARE(posts[0].headers.value("content-type"), QByteArray("application/json"));
    }

    void signInOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error"); // empty: signed in
        // The user sees the fixed text for a 401, not the server's own "bad pin".
        QTest::newRow("wrong pin") << 401 << QByteArray(R"({"detail":"bad pin"})") << "Wrong PIN.";
        QTest::newRow("server error") << 500 << QByteArray("{}") << "Sign-in failed (500).";
        QTest::newRow("forbidden") << 403 << QByteArray("{}") << "Sign-in failed (403).";
        // Name and token are fine here, yet id 0 is refused, just like a null or absent id. An id
        // of the wrong type, as in the "id text" row, makes the answer unreadable and gives
        // "Cannot reach server." instead.
        QTest::newRow("id 0") << 200 << QByteArray(R"({"id":0,"username":"drsmith","token":"t"})")
                              << "Server returned an invalid user.";
        QTest::newRow("id null") << 200 << QByteArray(R"({"id":null})") << "Server returned an invalid user.";
        QTest::newRow("no id") << 200 << QByteArray(R"({"token":"t"})") << "Server returned an invalid user.";
        QTest::newRow("id text") << 200 << QByteArray(R"({"id":"7"})") << "Cannot reach server.";
        QTest::newRow("token of wrong type")
            << 200 << QByteArray(R"({"id":7,"token":5})") << "Cannot reach server.";
        QTest::newRow("answer is a list") << 200 << QByteArray("[]") << "Cannot reach server.";
        QTest::newRow("answer not JSON") << 200 << QByteArray("welcome") << "Cannot reach server.";
        QTest::newRow("no answer in time") << 0 << QByteArray() << "Cannot reach server.";
    }
    void signInOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        server->route("POST /users/login", status, answer);
        openScreen();
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        // Position 2 is bob and position 1 is "Op 2". The checks below expect this same choice and
        // PIN to be left in the form.
        signInAs(2, QStringLiteral("0000"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->signingIn(), 5000);
        QCOMPARE(controller->error(), error);
        QCOMPARE(signedIn.count(), 0);
        // Nothing was stored, and the form is as it was so the user can try again.
        for (const char *key : {"md_username", "md_display_name", "md_user_id", "md_room_id", "md_room_name"})
            QVERIFY2(!prefs.contains(QString::fromLatin1(key)), key);
        QCOMPARE(controller->selectedUser(), 2);
        QCOMPARE(controller->selectedRoom(), 1);
        QCOMPARE(controller->pin(), QStringLiteral("0000"));
    }

    void successStoresTheSixSettings() {
        // The names differ on purpose from the chosen entry, "drsmith" and "Dr. Smith", so the
        // checks show that the server's answer wins over the list.
        server->route("POST /users/login", 200,
                      R"({"id":7,"username":"dr.smith","display_name":"Dr. Jane Smith","token":"tok-7f3a"})");
        openScreen();
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        signInAs(0, QStringLiteral("1234"), 2);
        QTRY_COMPARE(signedIn.count(), 1);
        QCOMPARE(signedIn.at(0).at(0).toString(), server->baseUrl());
        QVERIFY(controller->signingIn()); // stays on while the screen is replaced
        QCOMPARE(prefs.getString(QStringLiteral("md_username")), QStringLiteral("dr.smith"));
        QCOMPARE(prefs.getString(QStringLiteral("md_display_name")), QStringLiteral("Dr. Jane Smith"));
        // The default of -1 makes an absent key fail the comparison.
        QCOMPARE(prefs.getInt(QStringLiteral("md_user_id"), -1), 7);
        // The room comes from the choice and not from the answer: position 2 is id 13, "Front
        // Desk".
        QCOMPARE(prefs.getInt(QStringLiteral("md_room_id"), -1), 13);
        QCOMPARE(prefs.getString(QStringLiteral("md_room_name")), QStringLiteral("Front Desk"));
        QCOMPARE(token(), QStringLiteral("tok-7f3a"));
        QVERIFY(!prefs.contains(QStringLiteral("md_session_token"))); // never in the preferences
    }

    void answerWithoutNamesFallsBackToTheSelection() {
        server->route("POST /users/login", 200, R"({"id":9,"token":"t-9"})");
        openScreen();
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        // Position 1 is anna, whose entry has no display name of its own, so both stored names
        // come out as "anna".
        signInAs(1, QStringLiteral("42"), 0);
        QTRY_COMPARE(signedIn.count(), 1);
        QCOMPARE(prefs.getString(QStringLiteral("md_username")), QStringLiteral("anna"));
        QCOMPARE(prefs.getString(QStringLiteral("md_display_name")), QStringLiteral("anna"));
        QCOMPARE(token(), QStringLiteral("t-9"));
    }

    void answerWithoutTokenSignsNobodyIn() {
        // Nothing but the sign-in path answers without a session: such a sign-in would be a dead end.
        server->route("POST /users/login", 200, R"({"id":9,"username":"anna","display_name":"Anna"})");
        openScreen();
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        signInAs(1, QStringLiteral("42"), 0);
        QTRY_COMPARE(controller->error(), QStringLiteral("Server returned an invalid session."));
        QCOMPARE(signedIn.count(), 0);
        QVERIFY(!controller->signingIn());
        // The token has to be checked before anything is written, or a refused sign-in would leave
        // a user and a room to be preselected next time.
        QVERIFY(!prefs.contains(QStringLiteral("md_username")));
        QVERIFY(!prefs.contains(QStringLiteral("md_room_id")));
        QCOMPARE(token(), QString());
    }

    // A new practice has no rooms: sign-in asks for none and leaves no room of an earlier sign-in.
    void withoutRoomsNoRoomIsAskedOrKept() {
        server->route("GET /rooms", 200, "[]");
        server->route("POST /users/login", 200, R"({"id":7,"username":"drsmith","token":"tok-7"})");
        prefs.setInt(QStringLiteral("md_room_id"), 12);
        prefs.setString(QStringLiteral("md_room_name"), QStringLiteral("Op 2"));
        openScreen();
        QVERIFY(!controller->roomRequired());
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        // No room is chosen, and the sign-in still goes through; with rooms in the list the same
        // call would end in "Select the room you are in."
        signInAs(0, QStringLiteral("1234"), -1);
        QTRY_COMPARE(signedIn.count(), 1);
        QVERIFY(!prefs.contains(QStringLiteral("md_room_id")));
        QVERIFY(!prefs.contains(QStringLiteral("md_room_name")));
    }

    // Whether "Set up this practice" is offered: only on the server's own yes.
    void setupIsOfferedOnlyWhenTheServerSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        QTest::newRow("needs an administrator") << 200 << QByteArray(R"({"needs_admin":true})") << true;
        QTest::newRow("has one") << 200 << QByteArray(R"({"needs_admin":false})") << false;
        QTest::newRow("an older server") << 404 << QByteArray(R"({"detail":"No such route"})") << false;
        // A wrong type or a broken body counts as no and raises no error, unlike the same trouble
        // in the staff or room list.
        QTest::newRow("a wrong type") << 200 << QByteArray(R"({"needs_admin":"yes"})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false;
    }
    void setupIsOfferedOnlyWhenTheServerSaysSo() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->route("GET /setup", status, body);
        openScreen();
        QFETCH(bool, offered);
        QCOMPARE(controller->needsSetup(), offered);
        QCOMPARE(controller->users().size(), 4); // the lists are read whatever the setup answer
        QVERIFY(controller->error().isEmpty());
    }

    // The first administrator: what is missing is said before anything is sent; the server's reason
    // is shown; once made, they are chosen and signed in with the PIN just set.
    void theFirstAdministratorIsMadeAndSignedIn() {
        server->route("GET /setup", 200, R"({"needs_admin":true})");
        openScreen();
        const struct {
            // Each row breaks one rule. The short PIN is repeated correctly, so the length is
            // reported and not a difference; in the last row both PINs have a valid length and
            // differ in their last two digits.
            const char *code, *username, *pin, *again, *problem;
        } refused[] = {
            {" ", "drsmith", "2468", "2468", "Enter the setup code the server printed when it started."},
            {"ABCD", "", "2468", "2468", "Enter a user name."},
            {"ABCD", "drsmith", "24", "24", "A PIN is 4 to 12 digits."},
            {"ABCD", "drsmith", "2468", "2486", "The two PINs differ."},
        };
        for (const auto &r : refused) {
            controller->setUpPractice(QString::fromLatin1(r.code), QString::fromLatin1(r.username), QString(),
                                      QString::fromLatin1(r.pin), QString::fromLatin1(r.again));
            // Read without waiting, because these refusals are decided inside the call.
            QCOMPARE(controller->setupError(), QString::fromLatin1(r.problem));
        }
        QVERIFY(server->requestsTo("POST /setup/first-admin").isEmpty());

        // Replaces the route for the next attempt. The "detail" text of this answer is shown as it
        // stands, unlike in a refused sign-in.
        server->route("POST /setup/first-admin", 403, R"({"detail":"Wrong setup code"})");
        controller->setUpPractice(QStringLiteral("ABCD"), QStringLiteral("drsmith"), QString(),
                                  QStringLiteral("2468"), QStringLiteral("2468"));
        QTRY_COMPARE(controller->setupError(), QStringLiteral("Wrong setup code"));
        QVERIFY(!controller->settingUp());

        server->route("POST /setup/first-admin", 201, R"({"id":8,"username":"drsmith","is_admin":true})");
        // From here on the server says that it has an administrator, so needsSetup() has to turn
        // false once the setup has succeeded.
        server->route("GET /setup", 200, R"({"needs_admin":false})");
        server->route("POST /users/login", 200,
                      R"({"id":8,"username":"drsmith","is_admin":true,"token":"tok-8"})");
        QSignalSpy setUp(controller.get(), &SignInController::practiceSetUp);
        QSignalSpy signedIn(controller.get(), &SignInController::signedIn);
        // The blanks around the code are cut off, but its case is kept: "abcd" is what arrives.
        controller->setUpPractice(QStringLiteral(" abcd "), QStringLiteral("drsmith"), QString(),
                                  QStringLiteral("2468"), QStringLiteral("2468"));
        // This server has rooms already: the new administrator is chosen, the PIN typed, and the
        // room is asked for.
        QTRY_COMPARE(controller->error(), QStringLiteral("Select the room you are in."));
        QCOMPARE(setUp.count(), 1);
        QVERIFY(controller->setupError().isEmpty());
        QVERIFY(!controller->needsSetup());
        // The staff list still gives drsmith the id 1 while the setup answer says 8, so this
        // choice cannot rest on the id.
        QCOMPARE(controller->selectedUser(), 0);
        // The PIN is not entered again: the one from the setup is still in the form, and the room
        // is all that was missing.
        controller->selectRoom(1);
        controller->signIn();
        QTRY_COMPARE(signedIn.count(), 1);
        // The refused attempt with the wrong code was recorded as well, so the last request is the
        // one to read.
        const Json sent =
            Json::parse(server->requestsTo("POST /setup/first-admin").constLast().body.toStdString());
        QCOMPARE(sent["setup_code"].get<std::string>(), "abcd");
        QCOMPARE(sent["display_name"].get<std::string>(),
                 "drsmith"); // no display name: the user name stands in
        QCOMPARE(sent["pin"].get<std::string>(), "2468");
        // The flag comes with the answer to the sign-in and is stored beside the user.
        QVERIFY(prefs.getBool(QStringLiteral("md_is_admin"), false));
        QCOMPARE(token(), QStringLiteral("tok-8"));
    }

    void choosingAnEntryClearsTheError() {
        openScreen();
        controller->signIn();
        QTRY_COMPARE(controller->error(), QStringLiteral("Select your name."));
        controller->selectUser(0);
        QVERIFY(controller->error().isEmpty());
        controller->signIn();
        QTRY_COMPARE(controller->error(), QStringLiteral("Enter your PIN."));
        // Choosing a room clears the message about the PIN too, although the PIN is still missing;
        // the next signIn() would report it again.
        controller->selectRoom(0);
        QVERIFY(controller->error().isEmpty());
    }
};

MENDORA_TEST_MAIN(SignInTest)
#include "SignInTest.moc"
