/*
 * Drives the sign-in screen of the real main window against a local HTTP server that gives
 * prepared answers. Before each test, init clears the preferences, shortens the sign-in deadline
 * and sets up the user and room lists. A test then changes routes or stores preferences, and has
 * to do so before the window is created, because the screen loads its lists and stored choices as
 * it opens. Items are looked up by name and checked for what they show, and the login request is
 * read back from the server.
 */
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "app/Timings.h"
#include "services/Preferences.h"
#include "theme/ThemeService.h"

#include <QQmlComponent>

using namespace std::chrono_literals;

class SignInViewTest : public QObject {
    Q_OBJECT
    ViewHarness harness;
    // Owned by the test, since create() hands its object to the caller. It outlives the test that
    // made it and is deleted just before the next window is made, or in cleanupTestCase.
    QQuickWindow *window = nullptr;
    std::unique_ptr<FakeHttpServer> server;

    QQuickItem *item(const char *name) { return ViewHarness::find(window, QString::fromLatin1(name)); }
    QObject *controller() { return item("signInScreen")->findChild<QObject *>(); }

    /// The main window with the sign-in screen for the fake server, as the address screen leaves it.
    void openScreen() {
        delete window;
        // Stored before Main.qml is created, so that the window starts with the address of this
        // test's server.
        Preferences::instance().setString(QStringLiteral("server_url"), server->baseUrl());
        QQmlComponent component(&harness.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Main.qml")));
        window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setProperty("rootReady", true);
        window->setProperty("controlsReady", true);
        QTRY_VERIFY(item("signInScreen"));
        // The screen's presence is not enough: the drop-down stays hidden while the lists load, so
        // waiting for it to be visible means the load is over.
        QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Short enough for the unanswered login in the last test to run out well within its 5000
        // ms wait.
        Timings::current().signInDeadline = 2000ms;
        server = std::make_unique<FakeHttpServer>();
        // The two users differ on purpose: one has user_name and a display name, the other
        // username and none. Both spellings must be read, and the second user is shown as "anna".
        server->route(
            "GET /users/list", 200,
            R"([{"id":1,"user_name":"drsmith","display_name":"Dr. Smith"},{"id":2,"username":"anna"}])");
        server->route("GET /rooms", 200, R"([{"id":11,"name":"Op 1"},{"id":12,"name":"Front Desk"}])");
    }
    void cleanupTestCase() { delete window; }

    void whileLoadingOnlyTheSpinnerShows() {
        server->route("GET /users/list", 0, {}); // holds the load open
        // These steps repeat openScreen, which cannot be used here: it waits for the drop-down,
        // and that stays hidden while the load is held open.
        Preferences::instance().setString(QStringLiteral("server_url"), server->baseUrl());
        delete window;
        QQmlComponent component(&harness.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Main.qml")));
        window = qobject_cast<QQuickWindow *>(component.create());
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setProperty("rootReady", true);
        window->setProperty("controlsReady", true);
        QTRY_VERIFY(item("loadingSpinner") && item("loadingSpinner")->isVisible());
        QVERIFY(!item("userDropDown")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_loading"));
    }

    void formShowsTheListsAndTheErrorRow() {
        openScreen();
        // Two users and two rooms, as routed in init. The prompt "Select your name" is therefore
        // shown without being an entry of the list.
        QCOMPARE(item("userDropDown")->property("count").toInt(), 2);
        QCOMPARE(item("roomDropDown")->property("count").toInt(), 2);
        QCOMPARE(item("userDropDown")->property("displayText").toString(),
                 QStringLiteral("Select your name"));
        QVERIFY(!item("errorRow")->isVisible());
        // Neither a name nor a PIN has been given at this point; the message asks for the name
        // first.
        ViewHarness::click(item("signInButton"));
        QTRY_VERIFY(item("errorRow")->isVisible());
        QCOMPARE(item("errorText")->property("text").toString(), QStringLiteral("Select your name."));
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_error"));
    }

    void typingThePinAndEnterSignsIn() {
        server->route("POST /users/login", 200,
                      R"({"id":5,"username":"anna","display_name":"Anna K","token":"t-1"})");
        // The stored name and room id preselect the entries: 12 becomes "Front Desk" without
        // touching the drop-downs.
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("anna"));
        Preferences::instance().setInt(QStringLiteral("md_room_id"), 12);
        openScreen();
        QCOMPARE(item("userDropDown")->property("displayText").toString(), QStringLiteral("anna"));
        QCOMPARE(item("roomDropDown")->property("displayText").toString(), QStringLiteral("Front Desk"));
        item("pinField")->forceActiveFocus();
        ViewHarness::typeText(window, QStringLiteral("2468"));
        QCOMPARE(item("pinField")->property("displayText").toString(), QStringLiteral("••••"));
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_filled"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("dashboardScreen"));
        QTRY_VERIFY(!item("signInScreen")); // replaced, not stacked
        // Compared byte for byte, so the order of the keys counts. The display_name sent is the
        // list's fallback "anna"; "Anna K" is known only from the answer.
        QCOMPARE(server->requestsTo("POST /users/login").value(0).body,
                 QByteArray(R"({"username":"anna","pin":"2468","display_name":"anna"})"));
        QTRY_VERIFY(item("roomChip")->isVisible()); // the dashboard shows the room this PC stands in
    }

    void everythingIsDisabledWhileSigningIn() {
        server->route("POST /users/login", 0, {}); // never answers
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("drsmith"));
        Preferences::instance().setInt(QStringLiteral("md_room_id"), 11);
        openScreen();
        item("pinField")->forceActiveFocus();
        ViewHarness::typeText(window, QStringLiteral("1"));
        ViewHarness::click(item("signInButton"));
        // Waits for the first control alone. The others are checked at once, as they must be
        // disabled together with it.
        QTRY_VERIFY(!item("signInButton")->isEnabled());
        QVERIFY(!item("exitButton")->isEnabled());
        QVERIFY(!item("userDropDown")->isEnabled());
        QVERIFY(!item("roomDropDown")->isEnabled());
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_busy"));
        // No answer comes, so the deadline of 2000 ms ends the attempt; the controls must then
        // work again and the error be shown.
        QTRY_VERIFY_WITH_TIMEOUT(item("signInButton")->isEnabled(), 5000);
        QCOMPARE(item("errorText")->property("text").toString(), QStringLiteral("Cannot reach server."));
    }
};

MENDORA_TEST_MAIN(SignInViewTest)
#include "SignInViewTest.moc"
