/*
 * Drives the sign-in screen inside the main window against a fake HTTP server and checks what the
 * user sees, what is posted and what is stored. Before each test or data row, init() clears the
 * preferences and makes a new server with two users and two rooms. A test then sets its own routes
 * and preferences and calls openScreen(), which loads Main.qml and waits for the filled form, so
 * whatever the form reads on loading has to be set before that call. Input goes in by mouse,
 * keyboard or accessibility interface; results are read from item properties, from the requests
 * the server recorded and from Preferences.
 */
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/Preferences.h"
#include "core/Timings.h"
#include "ui/ThemeService.h"

#include <QQmlComponent>

using namespace std::chrono_literals;

class SignInViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Replaced in init(), so routes and recorded requests never carry over:
    // requestsTo(...).value(0) is the first login of the running test. The harness, in contrast,
    // is shared by the whole class.
    std::unique_ptr<FakeHttpServer> server;

    /// The main window with the sign-in screen for the fake server, as the address screen leaves it.
    void openScreen() {
        // A window from an earlier test still points at that test's server, so it goes before a
        // new one is made.
        delete window;
        // The address is stored before Main.qml is created, so that it is in place whenever the
        // window first looks for it.
        Preferences::instance().setString(QStringLiteral("server_url"), server->baseUrl());
        QQmlComponent component(&harness.engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Shell/Main.qml")));
        // create() hands the object to the caller, hence the deletes in this class. It returns
        // null when the QML fails to load, and errorString() then gives the reason.
        window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Both flags are raised by the test itself, and the sign-in screen is awaited only after
        // that.
        window->setProperty("rootReady", true);
        window->setProperty("controlsReady", true);
        QTRY_VERIFY(item("signInScreen"));
        // The null check comes first because the macro evaluates the expression again and again,
        // also while the item does not exist yet. The drop-down stays hidden during loading, so
        // once it is visible the lists have arrived.
        QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
    }

  private Q_SLOTS:
    void init() {
        // Comes first in the set-up: a user name or room id left by the previous test would
        // preselect entries and break the tests that expect an untouched form.
        clearPreferences();
        ThemeService::instance().load();
        // Ends a login that gets no answer. everythingIsDisabledWhileSigningIn() waits up to 5000
        // ms for that, so this value has to stay well below its limit.
        harness.time().timings.signInDeadline = 2000ms;
        server = std::make_unique<FakeHttpServer>();
        // The two users differ on purpose in shape: one has "user_name" and a display name, the
        // other "username" and none. The tests expect both to be listed, the second one as "anna".
        // A test may route the same path again to replace this answer.
        server->route(
            "GET /users/list", 200,
            R"([{"id":1,"user_name":"drsmith","display_name":"Dr. Smith"},{"id":2,"username":"anna"}])");
        server->route("GET /rooms", 200, R"([{"id":11,"name":"Op 1"},{"id":12,"name":"Front Desk"}])");
    }
    void cleanupTestCase() { delete window; }

    void whileLoadingOnlyTheSpinnerShows() {
        // Has to follow init(), whose route for the same path would otherwise answer at once and
        // end the loading state.
        server->route("GET /users/list", 0, {}); // holds the load open
        Preferences::instance().setString(QStringLiteral("server_url"), server->baseUrl());
        delete window;
        // The window is built here and not through openScreen(), which waits for a visible user
        // drop-down and so would time out while the list is held back.
        QQmlComponent component(&harness.engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Shell/Main.qml")));
        window = qobject_cast<QQuickWindow *>(component.create());
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setProperty("rootReady", true);
        window->setProperty("controlsReady", true);
        QTRY_VERIFY(item("loadingSpinner") && item("loadingSpinner")->isVisible());
        // The drop-down already exists at this point and is merely hidden, so it can be asked for
        // its visibility.
        QVERIFY(!item("userDropDown")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_loading"));
    }

    void formShowsTheListsAndTheErrorRow() {
        openScreen();
        // The count covers just the two users from the server; the prompt "Select your name" is
        // display text and not an entry.
        QCOMPARE(item("userDropDown")->property("count").toInt(), 2);
        QCOMPARE(item("roomDropDown")->property("count").toInt(), 2);
        QCOMPARE(item("userDropDown")->property("displayText").toString(),
                 QStringLiteral("Select your name"));
        QVERIFY(!item("errorRow")->isVisible());
        // Nothing is chosen and no PIN is typed, yet the message is about the name alone: the
        // missing name is reported before the missing PIN and room.
        ViewHarness::click(item("signInButton"));
        QTRY_VERIFY(item("errorRow")->isVisible());
        QCOMPARE(item("errorText")->property("text").toString(), QStringLiteral("Select your name."));
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_error"));
    }

    void typingThePinAndEnterSignsIn() {
        server->route("POST /users/login", 200,
                      R"({"id":5,"username":"anna","display_name":"Anna K","token":"t-1"})");
        // These stored values stand for an earlier sign-in. They are matched against the lists, so
        // "anna" selects the second user and room id 12 shows as "Front Desk".
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("anna"));
        Preferences::instance().setInt(QStringLiteral("md_room_id"), 12);
        openScreen();
        QCOMPARE(item("userDropDown")->property("displayText").toString(), QStringLiteral("anna"));
        QCOMPARE(item("roomDropDown")->property("displayText").toString(), QStringLiteral("Front Desk"));
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("2468"));
        // Four typed digits give four dots; displayText is what is drawn, while the text property
        // holds the PIN itself.
        QCOMPARE(item("pinField")->property("displayText").toString(), QStringLiteral("••••"));
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_filled"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("dashboardScreen"));
        QTRY_VERIFY(!item("signInScreen")); // replaced, not stacked
        // The body is compared byte for byte, so the order of the keys counts too. This user has
        // no display name in the list, so the user name is sent in its place; "Anna K" comes only
        // with the answer. Without any request, value(0) gives a default entry and the comparison
        // fails.
        QCOMPARE(server->requestsTo("POST /users/login").value(0).body,
                 QByteArray(R"({"username":"anna","pin":"2468","display_name":"anna"})"));
        QTRY_VERIFY(item("roomChip")->isVisible()); // the dashboard shows the room this PC stands in
    }

    void signInWithTheMouseAlone() {
        server->route("POST /users/login", 200,
                      R"({"id":3,"username":"drsmith","display_name":"Dr. Smith","token":"t-3"})");
        openScreen(); // a fresh profile: nothing chosen
        QCOMPARE(item("roomDropDown")->property("displayText").toString(),
                 QStringLiteral("Select the room you are in"));
        QVERIFY(ViewHarness::chooseWithMouse(item("userDropDown"), QStringLiteral("Dr. Smith")));
        QCOMPARE(item("userDropDown")->property("displayText").toString(), QStringLiteral("Dr. Smith"));
        // The PIN goes in before the room is chosen, so the form must keep it while the other
        // drop-down opens and closes.
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("1234"));
        QVERIFY(ViewHarness::chooseWithMouse(item("roomDropDown"), QStringLiteral("Front Desk")));
        QCOMPARE(item("roomDropDown")->property("displayText").toString(), QStringLiteral("Front Desk"));
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_chosen_with_the_mouse"));
        ViewHarness::click(item("signInButton"));
        QTRY_VERIFY(item("dashboardScreen"));
        // Here the display name comes from the chosen list entry. The room is no part of the login
        // request; it shows up in the preferences checked next.
        QCOMPARE(server->requestsTo("POST /users/login").value(0).body,
                 QByteArray(R"({"username":"drsmith","pin":"1234","display_name":"Dr. Smith"})"));
        // 12 is the id of "Front Desk" in the room route. The fallback -1 matches no room, so a
        // missing key fails the test.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("md_room_id"), -1), 12);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("md_room_name")),
                 QStringLiteral("Front Desk"));
    }

    // Qt Test runs init() before each row, so both ways of choosing start with empty preferences,
    // a new server and a new window.
    void signInWithTheKeyboardAlone_data() {
        QTest::addColumn<bool>("openTheList");
        QTest::newRow("arrow keys on the closed drop-down") << false;
        QTest::newRow("open the list, arrow, Enter") << true;
    }
    void signInWithTheKeyboardAlone() {
        QFETCH(bool, openTheList);
        // The answer carries no display_name, and the sign-in must still reach the dashboard.
        server->route("POST /users/login", 200, R"({"id":5,"username":"anna","token":"t-5"})");
        openScreen();
        // The name drop-down has the focus when the form appears; Tab walks the form in order.
        QTRY_VERIFY(item("userDropDown")->hasActiveFocus());
        // Keys go to the window and thus to whatever has the focus, so the drop-down must be
        // focused before the call; its name serves only to find the popup.
        const auto choose = [this, openTheList](const char *dropDown, int downPresses) {
            QObject *popup = item(dropDown)->property("popup").value<QObject *>();
            if (openTheList) {
                QTest::keyClick(window, Qt::Key_Space);
                // "opened" turns true once the opening transition is over. Arrow keys sent earlier
                // could miss the list.
                QTRY_VERIFY(popup->property("opened").toBool());
            }
            // On a closed drop-down each press changes the choice directly; in the open list it
            // moves the highlight, which Return then accepts.
            for (int i = 0; i < downPresses; ++i)
                QTest::keyClick(window, Qt::Key_Down);
            if (openTheList) {
                QTest::keyClick(window, Qt::Key_Return);
                // Waits until the popup is gone, so that the following Tab is handled by the form
                // and not by the list.
                QTRY_VERIFY(!popup->property("visible").toBool());
            }
        };
        // Nothing is chosen at first, so the first press lands on "Dr. Smith" (index 0) and the
        // second on "anna" (index 1). For the rooms below, one press gives "Op 1", whose id 11 is
        // checked at the end.
        choose("userDropDown", 2); // the second entry
        QCOMPARE(item("userDropDown")->property("displayText").toString(), QStringLiteral("anna"));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item("pinField")->hasActiveFocus());
        ViewHarness::typeText(window, QStringLiteral("2468"));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item("roomDropDown")->hasActiveFocus());
        choose("roomDropDown", 1); // the first entry
        QCOMPARE(item("roomDropDown")->property("displayText").toString(), QStringLiteral("Op 1"));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item("signInButton")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(item("dashboardScreen"));
        QCOMPARE(server->requestsTo("POST /users/login").value(0).body,
                 QByteArray(R"({"username":"anna","pin":"2468","display_name":"anna"})"));
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("md_room_id"), -1), 11);
    }

    void aScreenReaderCanUseTheForm() {
        // No check below depends on a successful login; the test ends on the form's own message
        // about the room.
        server->route("POST /users/login", 401, "{}");
        openScreen();
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));

        QQuickItem *heading = ViewHarness::findText(window, QStringLiteral("Sign In"));
        QVERIFY(heading);
        QCOMPARE(ViewHarness::accessible(heading)->role(), QAccessible::Heading);
        QCOMPARE(ViewHarness::accessible(heading)->text(QAccessible::Name), QStringLiteral("Sign In"));

        // Each drop-down: its label as the name, its chosen entry as the value, its entries named.
        QAccessibleInterface *names = ViewHarness::accessible(item("userDropDown"));
        // The interface is fetched once and kept, so the later checks also show that it reports
        // the new choice and not the state at the time it was fetched.
        QCOMPARE(names->role(), QAccessible::ComboBox);
        QCOMPARE(names->text(QAccessible::Name), QStringLiteral("Your Name"));
        QCOMPARE(names->text(QAccessible::Value), QString());
        QVERIFY(ViewHarness::chooseWithMouse(item("userDropDown"), QStringLiteral("Dr. Smith")));
        QCOMPARE(names->text(QAccessible::Value), QStringLiteral("Dr. Smith"));
        QCOMPARE(names->text(QAccessible::Description), QStringLiteral("Dr. Smith")); // what AT-SPI reads
        QAccessibleInterface *rooms = ViewHarness::accessible(item("roomDropDown"));
        QCOMPARE(rooms->text(QAccessible::Name), QStringLiteral("Your Room"));
        ViewHarness::click(item("roomDropDown"));
        QObject *popup = item("roomDropDown")->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        QStringList entries;
        // Popup entries are found by type, since they have no name of their own here. The
        // visibility check keeps out entries of a closed list, and the comparison below also
        // relies on the order in which the items are walked.
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->inherits("QQuickItemDelegate") && i->isVisible())
                entries << ViewHarness::accessible(i)->text(QAccessible::Name);
        QCOMPARE(entries, (QStringList{QStringLiteral("Op 1"), QStringLiteral("Front Desk")}));
        // Escape closes the list without choosing. The room has to stay empty for the last check
        // of this test.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        // The PIN field is a password field: its value is the dots, never the PIN.
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("9876"));
        QAccessibleInterface *pin = ViewHarness::accessible(item("pinField"));
        QCOMPARE(pin->role(), QAccessible::EditableText);
        QCOMPARE(pin->text(QAccessible::Name), QStringLiteral("PIN"));
        QVERIFY(pin->state().passwordEdit);
        QVERIFY(!pin->text(QAccessible::Value).contains(QStringLiteral("9876")));
        // Its text, as AT-SPI reads it, is the dots too; set by assistive technology, the PIN goes in
        // as typed, and still reads as dots.
        QAccessibleTextInterface *shown = pin->textInterface();
        QVERIFY(shown);
        QCOMPARE(shown->text(0, shown->characterCount()), QStringLiteral("••••"));
        QAccessibleEditableTextInterface *typed = pin->editableTextInterface();
        QVERIFY(typed);
        // Replaces the whole range, offsets 0 to 4, with five digits. The text property must then
        // hold "24680", while the accessible text grows from four dots to five.
        typed->replaceText(0, shown->characterCount(), QStringLiteral("24680"));
        QCOMPARE(item("pinField")->property("text").toString(), QStringLiteral("24680"));
        QCOMPARE(shown->text(0, shown->characterCount()), QStringLiteral("•••••"));
        // textAtOffset() needs somewhere to write the word's bounds; the test itself looks only at
        // the returned text.
        int start = -1, end = -1;
        // Reading by word is a separate way to the text and must be masked as well: offset 2 lies
        // inside the five dots, and all five come back.
        QCOMPARE(shown->textAtOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("•••••"));

        // Sign In pressed through its accessibility action: the form is checked as for a click.
        QVERIFY(
            ViewHarness::accessibleAction(item("signInButton"), QAccessibleActionInterface::pressAction()));
        // Name and PIN are filled in by now and the room is not, so the message has to be the one
        // about the room.
        QTRY_COMPARE(item("errorText")->property("text").toString(),
                     QStringLiteral("Select the room you are in."));
    }

    void everythingIsDisabledWhileSigningIn() {
        server->route("POST /users/login", 0, {}); // never answers
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("drsmith"));
        Preferences::instance().setInt(QStringLiteral("md_room_id"), 11);
        openScreen();
        ViewHarness::click(item("pinField"));
        // A single digit is enough for the form to start signing in; it sets no minimum length
        // that would stop the click below.
        ViewHarness::typeText(window, QStringLiteral("1"));
        ViewHarness::click(item("signInButton"));
        // Only this first check waits. The others follow directly, as the whole form is disabled
        // together, and they must finish before the 2000 ms deadline enables it again.
        QTRY_VERIFY(!item("signInButton")->isEnabled());
        QVERIFY(!item("exitButton")->isEnabled());
        QVERIFY(!item("userDropDown")->isEnabled());
        QVERIFY(!item("roomDropDown")->isEnabled());
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_busy"));
        // The deadline from init() ends the attempt after 2000 ms, which leaves about three
        // seconds to spare. The form must then be usable again and say why it failed.
        QTRY_VERIFY_WITH_TIMEOUT(item("signInButton")->isEnabled(), 5000);
        QCOMPARE(item("errorText")->property("text").toString(), QStringLiteral("Cannot reach server."));
    }
};

// The include that follows brings in the moc output, which a Q_OBJECT class defined in a .cpp file
// needs.
MENDORA_TEST_MAIN(SignInViewTest)
#include "SignInViewTest.moc"
