/*
 * Drives the dashboard window the way a user would, with clicks, typed text, keys and
 * accessibility actions, and checks the result in the items' properties, in the stored preferences
 * and in the server's own data. A test opens a window on an address, waits until the screen
 * reaches a state, acts, then waits for the outcome. Most traffic goes to an in-process server
 * that is rebuilt for each test; a closed port, a fake HTTP server and a fake WebSocket server
 * stand in where a failure or an exact message is needed. Window, server and preferences are
 * shared state, so setup and teardown order matters.
 */
#include "FakeHttpServer.h"
#include "FakeWsServer.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/DashboardController.h"
#include "core/Preferences.h"
#include "core/Timings.h"
#include "ui/ThemeService.h"

#include <QTcpServer>

using namespace std::chrono_literals;

class DashboardViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Built anew in init() and released in cleanup() after the window, so a dashboard under test
    // doesn't outlive the server it talks to.
    std::unique_ptr<InProcessServer> server;

    // Looks the controller up afresh on each call, because changing server or user replaces the
    // dashboard screen and a kept pointer would belong to the old one. A dashboard screen must
    // exist: the result of item() is dereferenced unchecked.
    DashboardController *dashboard() { return item("dashboardScreen")->findChild<DashboardController *>(); }
    // The cards share one objectName, so the room's name tells them apart. The match is exact and
    // hidden cards count too; with no match the result is null, which callers have to check or
    // wait out.
    QQuickItem *card(const QString &roomName) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"roomCard" && i->property("name").toString() == roomName)
                return i;
        return nullptr;
    }
    /// The visible button with this objectName and label.
    QQuickItem *button(const char *name, const QString &label) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == QLatin1String(name) && i->isVisible() &&
                i->property("text").toString() == label)
                return i;
        return nullptr;
    }

    /// The main window showing a dashboard for this address, as sign-in leaves it.
    void openDashboard(const QString &url) {
        // Deleting first lets a test replace a window it already has. That relies on the pointer
        // being either null or live, which is why cleanup() nulls it. A failing QVERIFY here
        // returns from this helper only, not from the test that called it.
        delete window;
        window = harness.openDashboard(url);
        QVERIFY(window);
    }

  private Q_SLOTS:
    // Every test starts alone: a fresh demo practice and a fresh profile.
    void init() {
        // Preferences are emptied before the theme service loads, so that nothing stored by the
        // previous test is there when it does. Tests that need a stored value set it themselves,
        // after this and before the step that depends on it.
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        // The session has to exist before a dashboard opens on this server: the tests go straight
        // to the board and skip the sign-in screen. An empty result counts as a failed sign-in and
        // ends the test here.
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
    }
    void cleanup() {
        // The window goes first, while its server still runs, so the board isn't left reacting to
        // a lost connection during teardown. Nulling the pointer keeps the next openDashboard()
        // from deleting it twice.
        delete window;
        window = nullptr;
        server.reset();
    }

    void connectingPanelWhileNoBoardArrives() {
        // Shortened before the window opens, so the second attempt falls well inside the few
        // seconds that QTRY_COMPARE keeps polling.
        harness.time().timings.reconnectShort = 100ms;
        // Port 0 lets the system pick a free port. The number is read while the socket still
        // listens, since close() resets it; afterwards nobody listens there and a connection is
        // refused at once instead of timing out.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        openDashboard(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QVERIFY(item("connectingPanel")->isVisible());
        QVERIFY(!item("gridBoard")->isVisible());
        // Attempt 2 shows that the first one failed and a retry really started; the text of
        // attempt 1 would be there even if reconnecting never worked.
        QTRY_COMPARE(text("attemptText"), QStringLiteral("Connecting…  (attempt 2)"));
        QCOMPARE(ViewHarness::accessible(item("attemptText"))->text(QAccessible::Name),
                 QStringLiteral("Connecting…  (attempt 2)"));
        QCOMPARE(text("connectionLabel"), QStringLiteral("Reconnecting…"));
        QVERIFY(!item("activeBadge")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_connecting"));
    }

    // "Change Server" opens the address screen to edit the address, instead of probing the stored
    // one again and landing straight back in sign-in.
    void changeServerOpensTheAddressForEditing() {
        // Two different addresses are in play: the dashboard gets a dead one, which brings up the
        // panel with its button, and the preference gets a live one. The address field then
        // reveals which of the two was taken.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        openDashboard(QStringLiteral("http://127.0.0.1:%1").arg(port));
        FakeHttpServer stored; // answers every probe: a probe would lead on to sign-in
        Preferences::instance().setString(QStringLiteral("server_url"), stored.baseUrl());
        // The lookup is repeated on each poll and may give null until the button exists, so the
        // null test has to come before isVisible().
        QTRY_VERIFY(item("changeServerButton") && item("changeServerButton")->isVisible());
        ViewHarness::click(item("changeServerButton"));
        QTRY_VERIFY(item("serverConfigScreen"));
        QTRY_VERIFY(!item("dashboardScreen")); // replaced
        QTRY_COMPARE(item("addressField")->property("text").toString(), stored.baseUrl());
        // A running probe would show as a disabled button, and the message then prints how many
        // requests got through. The request list is checked as well, for a probe that had already
        // finished.
        QVERIFY2(item("connectButton")->isEnabled(), // no probe was started with the address
                 qPrintable(QStringLiteral("%1 probes").arg(stored.requests().size())));
        QVERIFY(!item("signInScreen"));
        QVERIFY(stored.requests().isEmpty());
    }

    // Searches for a plain QObject because a Qt Quick popup is not a QQuickItem. Callers wait for
    // "opened" before using a dialog, as it turns true only after the opening transition, and for
    // "visible" to turn false afterwards, as that happens only when the closing transition is
    // done.
    QObject *dialog(const char *name) {
        return item("dashboardScreen")->findChild<QObject *>(QString::fromLatin1(name));
    }

    void switchServerDialogLeadsToANewDashboard() {
        openDashboard(server->baseUrl());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        // The field starts with the current address, so pressing the button right away submits the
        // same server again.
        QCOMPARE(item("switchServerField")->property("text").toString(), server->baseUrl());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_switch_server_dialog"));

        // The same address changes nothing.
        ViewHarness::click(item("connectButton"));
        QTRY_VERIFY(!dialog("switchServerDialog")->property("visible").toBool());
        QCOMPARE(item("dashboardScreen")->property("serverUrl").toString(), server->baseUrl());

        // A new address, typed: stored with its scheme in lower case, and a new dashboard for it.
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        ViewHarness::click(item("switchServerField"));
        // Selects the address already in the field, so that the typed text replaces it instead of
        // being added to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::typeText(window, QStringLiteral(" HTTP://127.0.0.1:1 "));
        QTest::keyClick(window, Qt::Key_Return);
        // The screen is looked up again on each poll, so the check moves on to the new dashboard
        // once it has replaced the old one.
        QTRY_COMPARE(item("dashboardScreen")->property("serverUrl").toString(),
                     QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")),
                 QStringLiteral("http://127.0.0.1:1"));
    }

    void titleBarButtonsAnswerEnterAndSpace() {
        openDashboard(server->baseUrl());
        QTRY_VERIFY(dashboard()->connected());
        QQuickItem *switchServer = item("switchServerButton");
        // Presses Tab until the button has focus, at most 12 times, so a button that can't be
        // reached fails the test instead of looping forever. If the focus is already there, no key
        // is sent.
        const auto tabTo = [&] {
            for (int i = 0; i < 12 && !switchServer->hasActiveFocus(); ++i)
                QTest::keyClick(window, Qt::Key_Tab);
            return switchServer->hasActiveFocus();
        };
        // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so
        // both are tried. Each round closes the dialog completely before the next key, or the next
        // "opened" check would pass on the old dialog.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QVERIFY(tabTo());
            QTest::keyClick(window, key);
            QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!dialog("switchServerDialog")->property("visible").toBool());
        }
    }

    void afterSwitchUserTheNextPersonsMessagesArriveOnThisPc() {
        Preferences::instance().setString(QStringLiteral("md_room_name"), QStringLiteral("Front Desk"));
        auto &practice = server->server();
        // The ids are read from the server's store, so ownership can be checked there rather than
        // by what the window claims.
        const qint64 frontDesk = practice.store().userByName(QStringLiteral("frontdesk"))->id;
        const qint64 tom = practice.store().userByName(QStringLiteral("tom"))->id;
        openDashboard(server->baseUrl());
        auto *dashboard = item("dashboardScreen")->findChild<DashboardController *>();
        // The id is copied once it is known, because it has to outlast this controller: signing
        // out replaces the screen, and the same id is looked up again after Tom signs in.
        QTRY_VERIFY(!dashboard->deviceId().isEmpty());
        const QString pc = dashboard->deviceId();
        // Establishes the starting point. Without it, the later check for Tom couldn't show that
        // the device changed hands. Comparing optionals also makes a device without an owner fail
        // plainly.
        QTRY_COMPARE(practice.store().deviceOwner(pc), std::optional<qint64>(frontDesk));

        // Switch User, through the window, to Tom.
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        ViewHarness::click(item("signOutButton"));
        QTRY_VERIFY(dialog("switchUserDialog")->property("opened").toBool());
        // Both of the dialog's buttons say what they do to a screen reader.
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        QAccessibleInterface *signOut = ViewHarness::accessible(item("confirmSignOut"));
        QVERIFY(signOut);
        QCOMPARE(signOut->text(QAccessible::Name), QStringLiteral("Sign Out"));
        ViewHarness::click(item("confirmSignOut"));
        QTRY_VERIFY(item("signInScreen") && item("userDropDown") && item("userDropDown")->isEnabled());
        // The choice itself is retried, as the entry for Tom may not be selectable yet when the
        // list is first opened.
        QTRY_VERIFY(
            ViewHarness::chooseWithMouse(item("userDropDown"), QStringLiteral("Tom Becker (Assistant)")));
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("4444"));
        // The room may already be preselected from the stored name, so the list is opened only if
        // it shows something else.
        if (item("roomDropDown")->property("displayText").toString() != QLatin1String("Front Desk"))
            QVERIFY(ViewHarness::chooseWithMouse(item("roomDropDown"), QStringLiteral("Front Desk")));
        ViewHarness::click(item("signInButton"));
        QTRY_VERIFY(item("dashboardScreen") && item("dashboardScreen")->isVisible());
        // The PC is Tom's now, on the server as here.
        QTRY_COMPARE(practice.store().deviceOwner(pc), std::optional<qint64>(tom));

        // Dr. Lee writes to Tom alone: it arrives here live, as a toast on the board.
        const auto drLee = practice.store().userByName(QStringLiteral("drlee"));
        QVERIFY(drLee);
        practice.postChat(*drLee, QStringLiteral("Op 2 when you can"), tom);
        QTRY_VERIFY(item("chatToast") && item("chatToast")->isVisible());
        QTRY_COMPARE(item("chatToastText")->property("text").toString(), QStringLiteral("Op 2 when you can"));
        // A visible notice would mean the server had refused to register this PC for Tom.
        QVERIFY(!item("deviceNotice")->isVisible());
        QTRY_VERIFY(item("chatToast")->property("settled").toBool() &&
                    item("chatToast")->height() > 40); // slid in
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_after_switch_user"));
    }

    void aRefusedRegistrationShowsUntilThisPcIsListed() {
        // A server that refuses this PC's REGISTER, as one does for a device it holds for a user
        // when the REGISTER carries no valid session.
        FakeWsServer ws;
        openDashboard(ws.baseUrl());
        // The fake server sends nothing by itself, and a message sent before the board has
        // connected would reach nobody.
        QTRY_COMPARE(ws.connectionCount(), 1);
        ws.sendToAll(QStringLiteral(
            R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1"}],"button_types":[],"active_pages":[]})"));
        // The INIT above comes first; the board's answer is awaited before the list is read, since
        // constFirst() needs a non-empty list.
        QTRY_VERIFY(!ws.received().isEmpty());
        const Json registration = Json::parse(ws.received().constFirst().toStdString());
        QCOMPARE(registration["event"].get<std::string>(), "REGISTER");
        QVERIFY(!item("deviceNotice")->isVisible());
        ws.sendToAll(QStringLiteral(
            R"({"event":"ERROR","about":"REGISTER","detail":"This device is registered to another user."})"));
        // The notice joins a fixed opening to the "detail" text of the ERROR event, so the
        // server's reason reaches the user word for word.
        QTRY_VERIFY(item("deviceNotice")->isVisible());
        QCOMPARE(
            ViewHarness::accessible(item("deviceNotice"))->text(QAccessible::Name),
            QStringLiteral(
                "This PC is not registered for your messages: This device is registered to another user."));
        QCOMPARE(ViewHarness::accessible(item("deviceNotice"))->role(), QAccessible::AlertMessage);
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_device_notice"));
        // It lasts through other events, and goes once the server lists this PC.
        ws.sendToAll(QStringLiteral(R"({"event":"PING"})"));
        // This list names a different PC, so receiving any device list at all must not be enough
        // to remove the notice. A frame is awaited before the check, to give the window a chance
        // to react wrongly.
        ws.sendToAll(QStringLiteral(R"({"event":"DEVICES_UPDATE","devices":[{"device_id":"another-pc"}]})"));
        QVERIFY(ViewHarness::waitForFrame(window));
        QVERIFY(item("deviceNotice")->isVisible());
        // Taken from the board's own REGISTER, so the next list names exactly this PC. With an id
        // of "abc" the text becomes {"event":"DEVICES_UPDATE","devices":[{"device_id":"abc"}]}.
        const std::string mine = registration["device_id"].get<std::string>();
        ws.sendToAll(QString::fromStdString(R"({"event":"DEVICES_UPDATE","devices":[{"device_id":")" + mine +
                                            R"("}]})"));
        QTRY_VERIFY(!item("deviceNotice")->isVisible());
    }

    void signOutReturnsToSignIn() {
        // Stored by the test so that its absence at the end proves that signing out removed it.
        // The server address, by contrast, must carry over to the sign-in screen.
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("drlee"));
        openDashboard(server->baseUrl());
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        ViewHarness::click(item("signOutButton"));
        QTRY_VERIFY(dialog("switchUserDialog")->property("opened").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_switch_user_dialog"));
        ViewHarness::click(item("confirmSignOut"));
        QTRY_VERIFY(item("signInScreen"));
        QCOMPARE(item("signInScreen")->property("serverUrl").toString(), server->baseUrl());
        QVERIFY(!Preferences::instance().contains(QStringLiteral("md_username")));
    }

    void pageAndBroadcastFromTheScreen() {
        Preferences::instance().setString(QStringLiteral("md_room_name"), QStringLiteral("Front Desk"));
        openDashboard(server->baseUrl());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QTRY_VERIFY(item("gridBoard")->isVisible());
        QVERIFY(!item("connectingPanel")->isVisible());
        QVERIFY(item("roomChip")->isVisible());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));

        // A tap on a card, then the alert type in the page sheet.
        QQuickItem *op3 = card(QStringLiteral("Op 3"));
        // The same pointer is used again after the page is sent, so the test also relies on the
        // card being updated in place, not recreated.
        QVERIFY(op3);
        ViewHarness::click(op3);
        QTRY_VERIFY(dialog("pageSheet")->property("opened").toBool());
        // Looked up only once the sheet is open, because button() skips items that aren't visible
        // and would return null before that.
        ViewHarness::click(button("pageTypeButton", QStringLiteral("Doctor Needed")));
        QTRY_VERIFY(!dialog("pageSheet")->property("visible").toBool());
        QTRY_COMPARE(text("activeBadgeText"), QStringLiteral("1 ACTIVE"));
        QTRY_VERIFY(op3->property("alerting").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_live"));

        // Broadcast: the title bar's button, then a tile; every room alerts.
        ViewHarness::click(item("broadcastButton"));
        QTRY_VERIFY(dialog("broadcastDialog")->property("opened").toBool()); // open and done animating in
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_broadcast_dialog"));
        ViewHarness::click(button("broadcastTile", QStringLiteral("Emergency")));
        QTRY_VERIFY(!dialog("broadcastDialog")->property("visible").toBool());
        // Op 3 already has a page, and the broadcast must not count it twice: with eight rooms the
        // count has to be 8, not 9.
        QTRY_COMPARE(dashboard()->activeCount(), dashboard()->roomCount());

        // From the keyboard: Tab reaches the first tile and Enter sends it; Escape closes the
        // dialog without a broadcast.
        const int logged = dashboard()->alertLog()->rowCount();
        ViewHarness::click(item("broadcastButton"));
        QTRY_VERIFY(dialog("broadcastDialog")->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!dialog("broadcastDialog")->property("visible").toBool());
        // All rooms are alerting already, so a second broadcast wouldn't change the active count.
        // The log does show it, growing by one row per room: from n rows to n + 8 with eight
        // rooms.
        QTRY_COMPARE(dashboard()->alertLog()->rowCount(), logged + dashboard()->roomCount());
        ViewHarness::click(item("broadcastButton"));
        QTRY_VERIFY(dialog("broadcastDialog")->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog("broadcastDialog")->property("visible").toBool());
    }

    void aScreenReaderReachesTheCardsAndTheirMenu() {
        openDashboard(server->baseUrl());
        QTRY_VERIFY(card(QStringLiteral("Lab")));
        QQuickItem *lab = card(QStringLiteral("Lab"));
        // The interface is kept for the whole test and asked again after each change, so the later
        // checks see what a screen reader would get from the same card.
        QAccessibleInterface *iface = ViewHarness::accessible(lab);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Lab"));
        // Compared with the card's own status line, so the spoken value can't drift from the
        // displayed one.
        QCOMPARE(iface->text(QAccessible::Value), lab->property("statusLine").toString()); // available
        const QStringList actions = iface->actionInterface()->actionNames();
        QVERIFY2(actions.contains(QAccessibleActionInterface::pressAction()), qPrintable(actions.join(u',')));
        QVERIFY2(actions.contains(QAccessibleActionInterface::showMenuAction()),
                 qPrintable(actions.join(u',')));

        // "Show menu" opens the room menu; "Press" the page sheet.
        QVERIFY(ViewHarness::accessibleAction(lab, QAccessibleActionInterface::showMenuAction()));
        QTRY_VERIFY(dialog("roomMenu")->property("opened").toBool());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog("roomMenu")->property("visible").toBool());
        QVERIFY(ViewHarness::accessibleAction(lab, QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(dialog("pageSheet")->property("opened").toBool());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));

        // A waiting page: the value tells the page and how long it has waited, and the menu is
        // still reachable although a long press now acknowledges.
        ViewHarness::click(button("pageTypeButton", QStringLiteral("Doctor Needed")));
        QTRY_VERIFY(lab->property("alerting").toBool());
        // The views' clock stands still; seven seconds on from the page (stamped by the server), the
        // board's next beat shows the wait.
        harness.now() = QDateTime::currentDateTime().addSecs(7);
        // Only the start is compared, because the page was stamped slightly before the clock was
        // set. A page sent one second earlier reads 00:08, one sent just then 00:07, and both
        // begin with "00:0".
        QTRY_VERIFY2(
            iface->text(QAccessible::Value).startsWith(QStringLiteral("Doctor Needed, waiting 00:0")),
            qPrintable(iface->text(QAccessible::Value)));
        QCOMPARE(iface->text(QAccessible::Description), iface->text(QAccessible::Value)); // what AT-SPI reads
        QVERIFY(ViewHarness::accessibleAction(lab, QAccessibleActionInterface::showMenuAction()));
        QTRY_VERIFY(dialog("roomMenu")->property("opened").toBool());
        QVERIFY(lab->property("alerting").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog("roomMenu")->property("visible").toBool());

        // From the keyboard: Shift+F10 on the focused card opens the menu too.
        QVERIFY(ViewHarness::accessibleAction(lab, QAccessibleActionInterface::setFocusAction()));
        // The key goes to whichever item has focus, so Shift+F10 has to wait until the card really
        // holds it.
        QTRY_VERIFY(lab->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(dialog("roomMenu")->property("opened").toBool());
        QVERIFY(lab->property("alerting").toBool()); // the menu, not an acknowledge
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog("roomMenu")->property("visible").toBool());
    }
};

// Comes after the class, together with the moc output: a class with Q_OBJECT that is defined in a
// .cpp file needs its generated code included in that same file, or linking fails.
MENDORA_TEST_MAIN(DashboardViewTest)
#include "DashboardViewTest.moc"
