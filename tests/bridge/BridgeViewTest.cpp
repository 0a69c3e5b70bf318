/*
 * Drives the OpenDental Bridge screen in a real window against a fake local HTTP server and checks
 * what is drawn, what a screen reader is told and what gets sent. Each test sets its routes, opens
 * the screen from the dashboard, then clicks and types by item name; results are read from item
 * properties, from the controller found inside the screen, and from the requests the server
 * recorded. Because pages slide and answers arrive later, steps wait for a condition before the
 * next click. The window and the server are made anew for each test.
 */
#include "BridgeFixtures.h"
#include "FakeHttpServer.h"
#include "RecordingSharer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "bridge/BridgeController.h"
#include "core/PrefKeys.h"
#include "core/SecretStore.h"
#include "ui/ThemeService.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

/// OpenDental Bridge through the window: opened from the dashboard's title bar, each state of the
/// status tab as drawn, the tabs, and the settings form typed, tested and saved.
class BridgeViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Has to outlive the window, whose screen sends its requests here; cleanup() keeps that order.
    std::unique_ptr<FakeHttpServer> server;

    // Finds the controller as a child object of the screen. It can be called only once the screen
    // exists, as after openBridge(), because the item is used without a null check.
    BridgeController *controller() { return item("openDentalScreen")->findChild<BridgeController *>(); }
    // Returns only the items that are visible, so visible() gives false both for an item that was
    // never created and for one that is hidden.
    QList<QQuickItem *> shown(const char *name) {
        return ViewHarness::allVisible(window, QString::fromLatin1(name));
    }
    bool visible(const char *name) { return !shown(name).isEmpty(); }
    // Index 0 is the status page and 1 the settings page.
    int tab() { return item("bridgePages")->property("currentIndex").toInt(); }

    // Routes for the first answers must be set before this call, since opening the screen requests
    // them at once. A failed check returns only from this helper; the calling test continues.
    void openBridge() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("openDentalButton"));
        QTRY_VERIFY(item("openDentalScreen") && item("openDentalScreen")->isVisible());
        // The status is waited for first because it decides whether a schedule is requested;
        // before that, loadingToday() could be false simply because nothing has been asked yet.
        // Both flags also drop when a request fails, so this works for the error states too.
        QTRY_VERIFY(!controller()->loading());
        QTRY_VERIFY(!controller()->loadingToday());
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    /// Whether the item lies within the window (a swipeable page may still be sliding in).
    bool onScreen(QQuickItem *item) {
        // Only the left and right edges are compared, because the pages slide sideways. An item
        // further down a scrolled list still counts as on screen.
        const QRectF at = item->mapRectToScene(item->boundingRect());
        return item->isVisible() && at.left() >= 0 && at.right() <= window->width();
    }
    // The index changes as soon as the tab is clicked, while the page may still be moving. Waiting
    // for the host field to lie inside the window keeps later clicks from landing beside their
    // target.
    void showConfigureTab() {
        ViewHarness::click(item("bridgeTab1"));
        QTRY_COMPARE(tab(), 1);
        QTRY_VERIFY(onScreen(item("bridgeHostField")));
    }
    /// Clicks a text box and types over whatever it held.
    void typeInto(QQuickItem *box, const QString &typed) {
        // A click goes to the item's place in the window, so the box must be scrolled into view
        // first. Ctrl+A selects the old text, and the first typed character replaces it.
        QVERIFY(ViewHarness::wheelIntoView(box));
        ViewHarness::click(box);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::typeText(window, typed);
    }
    // The named field is a frame around the real text box, which it hands out through its "input"
    // property; the text is read from there.
    QString boxText(QQuickItem *field) {
        return field->property("input").value<QQuickItem *>()->property("text").toString();
    }
    /// The appointment cards as a screen reader names them.
    QStringList cards() {
        // A card is recognised by having both a "look" and a "patientName" property, not by its
        // name. The look is put in front of the accessible name so that one comparison covers the
        // state, the spoken text and the order.
        QStringList out;
        for (QQuickItem *card : ViewHarness::allItems(window))
            if (card->isVisible() && card->property("look").isValid() &&
                card->property("patientName").isValid())
                out << card->property("look").toString() + ": " +
                           ViewHarness::accessible(card)->text(QAccessible::Name);
        return out;
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Waits until the token is stored, because the window may send its first request right
        // after opening. The save test expects this value in the x-md-session header.
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-9")));
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /od_bridge/status", 200, kConnectedStatus);
        server->route("GET /od_bridge/today", 200, kTodaySchedule);
    }
    void cleanup() {
        // The window goes first so that nothing is still using the server when it is destroyed.
        // Setting the pointer to null keeps a later cleanup() from deleting it again if a test
        // ends before opening a window.
        delete window;
        window = nullptr;
        server.reset();
    }

    void connectedWithTodaysSchedule() {
        openBridge();
        QCOMPARE(text("bridgeConnectionText"), QStringLiteral("Connected to OpenDental"));
        QStringList lines;
        // A line is read to a screen reader as one "key: value" text, though the controller keeps
        // the two apart.
        for (QQuickItem *line : shown("bridgeDetailLine"))
            lines << ViewHarness::accessible(line)->text(QAccessible::Name);
        QCOMPARE(lines, (QStringList{"Host: 10.0.0.5 / opendental", "Poll interval: 10s",
                                     "Link: Not encrypted", "Auto-alert on seated: Yes",
                                     "Auto-clear on complete: No", "Show provider: No"}));
        QCOMPARE(text("bridgeScheduleHeading"), QStringLiteral("Today's Schedule  (2026-03-02)"));
        // Parts an appointment doesn't have are left out: the third card has neither provider nor
        // procedure and goes from the room "2" straight to the time. The long procedure in the
        // second card must be spoken in full.
        QCOMPARE(
            cards(),
            (QStringList{"done: Ada Lovelace, Op 1, DOC1, Prophy, 8:00 AM, Complete",
                         "seated: Alan Turing, Op 1, DOC1, Crown prep, build-up, impression and temporary "
                         "crown on tooth 14, 1:30 PM, In Chair",
                         "waiting: Grace Hopper, 2, 12:07 AM, Scheduled"}));
        QStringList icons;
        for (QQuickItem *icon : shown("appointmentIcon"))
            icons << icon->property("name").toString();
        // The state is also shown by the shape of the icon, one for each of the looks done, seated
        // and waiting.
        QCOMPARE(icons, (QStringList{"check_circle", "event_seat", "schedule"}));
        QVERIFY(!visible("bridgeExplanation"));
        QVERIFY(!visible("bridgeFailureBox"));
        QVERIFY(visible("bridgeProcessCard"));
        // The names of the offending controls are passed as the failure message, so a failed run
        // says which ones need a name.
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_connected"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));

        // The schedule's own "Refresh" asks for the schedule only; the title bar's asks for both.
        server->route("GET /od_bridge/today", 200, R"({"date": "2026-03-02", "appointments": []})");
        ViewHarness::click(item("bridgeTodayRefresh"));
        QTRY_VERIFY(visible("bridgeNoAppointments"));
        QCOMPARE(server->requestsTo("GET /od_bridge/status").size(), 1);
        QCOMPARE(text("bridgeNoAppointments"),
                 QStringLiteral("No appointments found for today. The bridge may still be starting."));
        ViewHarness::click(item("bridgeRefreshButton"));
        QTRY_COMPARE(server->requestsTo("GET /od_bridge/status").size(), 2);
        // Four in all: one from opening, one from the schedule's own button, and two from the
        // title bar, which asks at once and again after the status still says connected.
        QTRY_COMPARE(server->requestsTo("GET /od_bridge/today").size(), 4);
    }

    void notConfiguredExplainsWhatToDo() {
        // An empty object leaves "configured" at its default of false, which is a loaded status
        // and not an error.
        server->route("GET /od_bridge/status", 200, "{}");
        openBridge();
        QCOMPARE(text("bridgeConnectionText"), QStringLiteral("Not Configured"));
        QVERIFY(visible("bridgeExplanation"));
        QVERIFY(
            text("bridgeExplanation")
                .endsWith(QStringLiteral("\n\nTap the Configure tab to enter your database credentials.")));
        QVERIFY(!visible("bridgeScheduleHeading"));
        QVERIFY(!visible("bridgeFailureBox"));
        QVERIFY(shown("bridgeDetailLine").isEmpty());
        // The schedule isn't only hidden; without a configured bridge it is never requested.
        QCOMPARE(server->requestsTo("GET /od_bridge/today").size(), 0);
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_not_configured"));
    }

    void failedConnectionLeadsToTheConfigureTab() {
        server->route("GET /od_bridge/status", 200, kFailedStatus);
        openBridge();
        QCOMPARE(text("bridgeConnectionText"), QStringLiteral("Connection Failed"));
        QVERIFY(text("bridgeConnectionError").startsWith(QStringLiteral("Access denied")));
        QVERIFY(visible("bridgeFailureBox"));
        QVERIFY(text("bridgeFailureBox")
                    .startsWith(QStringLiteral("Could not connect to OpenDental MySQL.\n\nAccess denied")));
        QVERIFY(!visible("bridgeScheduleHeading"));
        QVERIFY(!visible("bridgeExplanation"));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_failed"));

        ViewHarness::click(item("openConfigureButton"));
        QTRY_COMPARE(tab(), 1);
        // The tab bar and the pages keep their own index. Both are checked because the button must
        // move them together, or the highlighted tab would not match the page.
        QCOMPARE(item("bridgeTabs")->property("currentIndex").toInt(), 1);
        QTRY_VERIFY(onScreen(item("bridgeHostField")));
        // A failed connection still fills the form from the status, so the user corrects the
        // existing settings instead of starting from nothing.
        QCOMPARE(boxText(item("bridgeDatabaseField")), QStringLiteral("od_main"));
    }

    void statusThatCannotLoad() {
        // Here the server answers with an error, so there is no status to show: the connection
        // card is gone, but the explanation stays visible.
        server->route("GET /od_bridge/status", 500, "{}");
        openBridge();
        QVERIFY(visible("bridgeNoStatus"));
        QCOMPARE(text("bridgeNoStatus"), QStringLiteral("Unable to load bridge status from server."));
        QVERIFY(!visible("bridgeConnectionCard"));
        QVERIFY(visible("bridgeExplanation"));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_no_status"));
    }

    void settingsTypedTestedAndSaved() {
        server->route("POST /od_bridge/test", 200,
                      R"({"ok": false, "message": "Access denied for user 'od_reader'"})");
        server->route("POST /od_bridge/configure", 200, R"({"ok": true})");
        openBridge();
        showConfigureTab();
        // These first values come from the status, except for the port, which the status doesn't
        // carry and which therefore shows the default 3306.
        QCOMPARE(boxText(item("bridgeHostField")), QStringLiteral("10.0.0.5"));
        QCOMPARE(boxText(item("bridgePortField")), QStringLiteral("3306"));

        typeInto(item("bridgeHostField"), QStringLiteral(" 192.168.1.20 "));
        typeInto(item("bridgeUserField"), QStringLiteral("od_reader"));
        typeInto(item("bridgePasswordField"), QStringLiteral(" pw "));
        QQuickItem *password = item("bridgePasswordField")->property("input").value<QQuickItem *>();
        // displayText is what is drawn and text is what is held. While the password is hidden the
        // two differ, and the eye button switches between them without changing the held text.
        QVERIFY(password->property("displayText").toString() != QStringLiteral(" pw "));
        QVERIFY(ViewHarness::wheelIntoView(item("bridgePasswordEye")));
        ViewHarness::click(item("bridgePasswordEye"));
        QTRY_COMPARE(password->property("displayText").toString(), QStringLiteral(" pw "));
        ViewHarness::click(item("bridgePasswordEye"));
        QTRY_VERIFY(password->property("displayText").toString() != QStringLiteral(" pw "));

        // A row added and filled, the first row taken out, a switch turned on.
        QVERIFY(ViewHarness::wheelIntoView(item("addOperatoryButton")));
        ViewHarness::click(item("addOperatoryButton"));
        // The status gives three rows, so the added one makes four. It is the last one, which is
        // why the number and room are typed into the last boxes.
        QTRY_COMPARE(shown("operatoryNumber").size(), 4);
        typeInto(shown("operatoryNumber").last(), QStringLiteral("12"));
        typeInto(shown("operatoryRoom").last(), QStringLiteral("Op 4"));
        QVERIFY(ViewHarness::wheelIntoView(shown("operatoryRemove").first()));
        ViewHarness::click(shown("operatoryRemove").first());
        QTRY_COMPARE(shown("operatoryNumber").size(), 3);
        // With "Op 1" removed, the former second row moves to the top. Checking its room shows
        // that the right row was taken out and not just any one.
        QCOMPARE(boxText(shown("operatoryRoom").first()), QStringLiteral("2"));
        // The switch is off in the status. Checking this first makes sure the click turns it on.
        QVERIFY(!item("bridgeAutoClear")->property("checked").toBool());
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeAutoClear")));
        ViewHarness::click(item("bridgeAutoClear"));
        QTRY_VERIFY(item("bridgeAutoClear")->property("checked").toBool());

        QVERIFY(ViewHarness::wheelIntoView(item("bridgeTestButton")));
        ViewHarness::click(item("bridgeTestButton"));
        QTRY_VERIFY(item("bridgeTestResult")->isVisible());
        QVERIFY(ViewHarness::findText(window, QStringLiteral("Access denied for user 'od_reader'")));
        // Trying the connection sends the form to its own address and must not store anything.
        QCOMPARE(server->requestsTo("POST /od_bridge/configure").size(), 0);
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_configure"));

        // The spy is made before the click so that a quick answer can't be missed.
        QSignalSpy saved(controller(), &BridgeController::saveFinished);
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeSaveButton")));
        ViewHarness::click(item("bridgeSaveButton"));
        QVERIFY(saved.wait(5000));
        QTRY_VERIFY(item("bridgeNotice")->isVisible());
        QCOMPARE(item("bridgeNotice")->property("text").toString(), QStringLiteral("Bridge settings saved"));
        QTRY_COMPARE(tab(), 0);
        QTRY_VERIFY(onScreen(item("bridgeConnectionCard")));
        // The blanks around the host are trimmed and those in the password are kept. Settings that
        // weren't touched, such as show_provider being false, go back as the status gave them.
        const Json body = parseJsonBody(server->requestsTo("POST /od_bridge/configure").first().body);
        QCOMPARE(
            QString::fromStdString(body.dump()),
            QStringLiteral(
                R"({"host":"192.168.1.20","port":3306,"user":"od_reader","password":" pw ","database":"opendental",)"
                R"("poll_interval":5,"show_provider":false,"auto_alert_on_seated":true,"auto_clear_on_complete":true,)"
                R"("tls":false,"tls_ca":"","tls_verify_host":true,"operatory_map":{"7":"2","1":"Hygiene","12":"Op 4"}})"));
        QCOMPARE(server->requestsTo("POST /od_bridge/configure").first().headers.value("x-md-session"),
                 QByteArray("tok-9"));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_saved"));
    }

    void encryptionIsChosenOnTheForm() {
        // Takes the place of the system's file dialog: it answers with openPath and records the
        // title and filters it was called with.
        RecordingSharer sharer;
        FileSharer::install(&sharer);
        // The sharer lives on this function's stack but is installed globally. The guard removes
        // it on every way out, including the early return of a failed check, and runs before the
        // sharer is destroyed because it was declared later.
        const auto restore = qScopeGuard([] { FileSharer::install(nullptr); });
        openBridge();
        showConfigureTab();
        QVERIFY(!item("bridgeTlsOptions")->isVisible());
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeTls")));
        ViewHarness::click(item("bridgeTls"));
        QTRY_VERIFY(item("bridgeTlsOptions")->isVisible());
        QCOMPARE(text("bridgeTlsCaSummary"),
                 QStringLiteral("None chosen: the authorities this PC's server trusts"));
        QVERIFY(!item("bridgeTlsClearCa")->isVisible());

        // A file without a certificate is refused and says so; the authority's own file is taken.
        QTemporaryDir dir;
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        // The file starts with a certificate's opening line but has no certificate after it, so
        // looking for that line alone would wrongly accept it.
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("-----BEGIN CERTIFICATE-----\nno\n") > 0);
        notes.close();
        QSignalSpy chosen(controller(), &BridgeController::tlsCaChosen);
        sharer.openPath = notes.fileName();
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeTlsChooseCa")));
        ViewHarness::click(item("bridgeTlsChooseCa"));
        // tlsCaChosen is emitted for a refused file as well, so the count rises to 1 here and to 2
        // for the accepted one.
        QTRY_COMPARE(chosen.size(), 1);
        QTRY_VERIFY(item("bridgeNotice")->isVisible());
        QCOMPARE(text("bridgeNotice"), QStringLiteral("notes.txt holds no certificate in PEM form"));
        QCOMPARE(sharer.opened.last(), (QStringList{"The database's certificate authority",
                                                    "Certificates (*.pem *.crt *.cer)", "All files (*)"}));
        sharer.openPath = QStringLiteral(MENDORA_BRIDGE_CA);
        ViewHarness::click(item("bridgeTlsChooseCa"));
        QTRY_COMPARE(chosen.size(), 2);
        QTRY_COMPARE(text("bridgeTlsCaSummary"), QStringLiteral("Practice Database CA"));
        QTRY_VERIFY(item("bridgeTlsClearCa")->isVisible());
        // Checking the host name is on to begin with, so the click below turns it off and the body
        // must carry false.
        QVERIFY(item("bridgeTlsVerifyHost")->property("checked").toBool());
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeTlsVerifyHost")));
        ViewHarness::click(item("bridgeTlsVerifyHost"));
        QTRY_VERIFY(!item("bridgeTlsVerifyHost")->property("checked").toBool());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_tls"));

        QSignalSpy saved(controller(), &BridgeController::saveFinished);
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeSaveButton")));
        ViewHarness::click(item("bridgeSaveButton"));
        QVERIFY(saved.wait(5000));
        QFile authority(QStringLiteral(MENDORA_BRIDGE_CA));
        QVERIFY(authority.open(QIODevice::ReadOnly));
        const Json body = parseJsonBody(server->requestsTo("POST /od_bridge/configure").first().body);
        QCOMPARE(body["tls"].get<bool>(), true);
        // The content of the file is sent, not its path, and without the line break at its end;
        // hence the trimmed comparison.
        QCOMPARE(QString::fromStdString(body["tls_ca"].get<std::string>()),
                 QString::fromLatin1(authority.readAll()).trimmed());
        QCOMPARE(body["tls_verify_host"].get<bool>(), false);
    }

    void keyboardReachesTheTabsAndLeaves() {
        openBridge();
        // Tab from the screen reaches the title bar's buttons, then the tabs.
        QQuickItem *configureTab = item("bridgeTab1");
        // The number of presses is limited so that a broken tab order fails the check below
        // instead of looping forever. The loop stops as soon as the tab has the focus.
        for (int i = 0; i < 6 && !configureTab->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(configureTab->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(tab(), 1);
        // The next Tab goes into the page now shown, not the one out of sight.
        QTest::keyClick(window, Qt::Key_Tab);
        // The focus belongs to the text box inside the field, not to the named field around it.
        QQuickItem *host = item("bridgeHostField")->property("input").value<QQuickItem *>();
        QTRY_VERIFY(host->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::typeText(window, QStringLiteral("10.1.2.3"));
        // Typed text reaches the controller directly, without saving or leaving the box.
        QCOMPARE(controller()->host(), QStringLiteral("10.1.2.3"));
        // On down the form: the control the keyboard reaches is scrolled into view.
        QQuickItem *test = item("bridgeTestButton");
        for (int i = 0; i < 30 && !test->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(test->hasActiveFocus());
        QQuickItem *list = item("bridgeConfigureList");
        // Both rectangles are converted to window coordinates so they can be compared. The button
        // must lie completely between the top and bottom of the list's visible area.
        const QRectF shown = list->mapRectToScene(list->boundingRect());
        const QRectF at = test->mapRectToScene(test->boundingRect());
        QVERIFY(at.top() >= shown.top() && at.bottom() <= shown.bottom());
        QTest::keyClick(window, Qt::Key_Escape);
        // Leaving may destroy the screen or only hide it; either counts as closed.
        QTRY_VERIFY(!item("openDentalScreen") || !item("openDentalScreen")->isVisible());
    }
};

MENDORA_TEST_MAIN(BridgeViewTest)
#include "BridgeViewTest.moc"
