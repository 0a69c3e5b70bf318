/*
 * Runs the bridge screen against a live server and database, with both built anew for each test.
 * init() creates the database, starts the server in this process, signs in over HTTP and stores
 * the token. The test then opens the dashboard, fills the connection form with clicks and keys,
 * and reads the outcome from the controller and the visible items. cleanup() takes everything down
 * in the opposite order. Answers arrive in their own time, so the tests wait on properties and
 * signals rather than expecting results straight after a click.
 */
#include "InProcessServer.h"
#include "OpenDentalTestDb.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "bridge/BridgeController.h"
#include "core/PrefKeys.h"
#include "core/SecretStore.h"
#include "net/HttpClient.h"
#include "ui/ThemeService.h"

#include <QAccessible>
#include <QSignalSpy>

/// OpenDental Bridge end to end: the screen configures the reference server's bridge to read a real
/// MariaDB holding an Open Dental day, shows today's schedule from it, and the board shows who is in
/// each chair.
class BridgeServerTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    OpenDentalTestDb od;

    // Looked up afresh on each call, because the controller belongs to the screen. Call it only
    // while the bridge screen exists, as openAndFill ensures.
    BridgeController *controller() { return item("openDentalScreen")->findChild<BridgeController *>(); }
    QList<QQuickItem *> shown(const char *name) {
        return ViewHarness::allVisible(window, QString::fromLatin1(name));
    }
    // Looks at the horizontal position only: both edges must lie within the window's width. In a
    // window 800 wide, an item from 790 to 900 fails although isVisible() is true.
    bool onScreen(QQuickItem *item) {
        const QRectF at = item->mapRectToScene(item->boundingRect());
        return item->isVisible() && at.left() >= 0 && at.right() <= window->width();
    }
    // The field is scrolled into view first because the click goes to a position in the window.
    // Ctrl+A then selects the old content, so the typed text replaces it instead of being added to
    // it.
    void typeInto(QQuickItem *box, const QString &typed) {
        QVERIFY(ViewHarness::wheelIntoView(box));
        ViewHarness::click(box);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::typeText(window, typed);
    }
    void clickInView(QQuickItem *target) {
        QVERIFY(ViewHarness::wheelIntoView(target));
        ViewHarness::click(target);
    }
    /// Signs in as the front desk the way the sign-in screen leaves it: the session in the keychain.
    void signedIn() {
        HttpRequest login;
        login.method = "POST";
        login.url = QUrl(server->baseUrl() + QStringLiteral("/users/login"));
        login.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        login.body = R"({"username": "frontdesk", "pin": "5555"})";
        // Waits with an event loop running, so the network reply can be delivered while this
        // function blocks.
        const HttpResponse answer = QCoro::waitFor(HttpClient::instance().send(std::move(login)));
        QCOMPARE(answer.status, 200);
        const QString token = jsonText(parseJsonBody(answer.body)["token"]);
        QVERIFY(!token.isEmpty());
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, token));
    }
    /// Opens the bridge screen from the dashboard and fills the settings for the test database.
    void openAndFill(const QString &password) {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("openDentalButton"));
        // The lookup is tested before visibility because the screen may not exist yet just after
        // the click.
        QTRY_VERIFY(item("openDentalScreen") && item("openDentalScreen")->isVisible());
        // The form is filled only after loading has ended, so the loaded settings are in place
        // before they are typed over.
        QTRY_VERIFY(!controller()->loading());
        ViewHarness::click(item("bridgeTab1"));
        QTRY_VERIFY(onScreen(item("bridgeHostField")));
        typeInto(item("bridgeHostField"), QStringLiteral("127.0.0.1"));
        typeInto(item("bridgePortField"), QString::number(OpenDentalTestDb::port()));
        typeInto(item("bridgeDatabaseField"), od.database());
        typeInto(item("bridgeUserField"), od.user());
        typeInto(item("bridgePasswordField"), password);
        // The demo maps five operatories; this practice has two of them.
        while (shown("operatoryRemove").size() > 2)
            clickInView(shown("operatoryRemove").last());
        // The loop above removes the last row each time, so the first two mappings are the ones
        // that stay.
        QTRY_COMPARE(shown("operatoryNumber").size(), 2);
    }
    // Finds the schedule cards by their properties: a visible item counts when it has both look
    // and summary. Each gives one line, such as "done: " followed by its summary.
    QStringList cards() {
        QStringList out;
        for (QQuickItem *card : ViewHarness::allItems(window))
            if (card->isVisible() && card->property("look").isValid() && card->property("summary").isValid())
                out << card->property("look").toString() + ": " + card->property("summary").toString();
        return out;
    }

  private Q_SLOTS:
    void initTestCase() { OPENDENTAL_TEST_DB_CONNECT(); }
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        QVERIFY(od.create());
        server =
            std::make_unique<InProcessServer>(std::chrono::minutes(1), [](mendora::server::ServerOptions &o) {
                o.bridgeSecond = std::chrono::milliseconds(20); // the screen's 5-second polls every 100 ms
            });
        QVERIFY2(server->started(), qPrintable(server->error()));
        signedIn();
    }
    // The window goes first because it talks to the server, then the server because it reads the
    // database, and the database is dropped last. Resetting window keeps a later cleanup from
    // deleting it twice if a test stops before opening one.
    void cleanup() {
        delete window;
        window = nullptr;
        server.reset();
        od.drop();
    }
    void cleanupTestCase() { QSqlDatabase::removeDatabase(OpenDentalTestDb::kAdmin); }

    void configuredFromTheScreenShowsTodayAndWhoIsInEachChair() {
        openAndFill(od.password());
        clickInView(item("bridgeTestButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->testing(), 15000);
        QVERIFY2(controller()->testOk(), qPrintable(controller()->testMessage()));
        QVERIFY(item("bridgeTestResult")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_real_tested"));

        // The spy is attached before the click so that it is already listening when the save ends.
        QSignalSpy saved(controller(), &BridgeController::saveFinished);
        clickInView(item("bridgeSaveButton"));
        QVERIFY(saved.wait(15000));
        QCOMPARE(item("bridgeNotice")->property("text").toString(), QStringLiteral("Bridge settings saved"));
        QTRY_VERIFY(onScreen(item("bridgeConnectionCard")));
        // The server's first poll may not have ended when the saved status came: refresh as staff would.
        for (int i = 0; i < 50 && !controller()->dbConnected(); ++i) {
            // Each round attaches a new spy and waits for its own answer before looking at
            // dbConnected() again. After 50 rounds without a connection the check below fails.
            QSignalSpy status(controller(), &BridgeController::statusFinished);
            ViewHarness::click(item("bridgeRefreshButton"));
            QVERIFY(status.wait(5000));
        }
        QCOMPARE(controller()->connectionText(), QStringLiteral("Connected to OpenDental"));
        // Not loading is also true before a fetch begins, so the count is checked as well.
        QTRY_VERIFY(!controller()->loadingToday() && controller()->appointmentCount() > 0);
        // The date comes from the test database's own idea of today, so the check does not depend
        // on the day it runs.
        QCOMPARE(
            controller()->scheduleHeading(),
            QStringLiteral("Today's Schedule  (%1)").arg(OpenDentalTestDb::today().toString(Qt::ISODate)));
        const QStringList schedule = cards();
        // An appointment in the chair gets the look "seated" and a completed one "done". On
        // failure the message lists the cards that were found.
        QVERIFY2(schedule.contains(
                     QStringLiteral("seated: Garcia, Bobby, Op 1, DOC1, Crown Prep #14, 9:30 AM, In Chair")),
                 qPrintable(schedule.join(u'\n')));
        QVERIFY2(schedule.contains(
                     QStringLiteral("done: Smith, John, Op 1, DOC1, Comp Ex, 4BW, 8:00 AM, Complete")),
                 qPrintable(schedule.join(u'\n')));
        QVERIFY(ViewHarness::wheelIntoView(item("bridgeScheduleHeading")));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_real_connected"));

        // Back on the board, Op 1's card names the patient in its chair.
        ViewHarness::click(item("backButton"));
        // Going back may either destroy the screen or just hide it, and both are accepted.
        QTRY_VERIFY(!item("openDentalScreen") || !item("openDentalScreen")->isVisible());
        QQuickItem *op1 = nullptr;
        for (QQuickItem *card : shown("roomCard"))
            if (card->property("name").toString() == u"Op 1")
                op1 = card;
        QVERIFY(op1);
        // The bridge fills in the note at its own pace, so the card is polled until patient and
        // provider appear.
        QTRY_COMPARE(op1->property("note").toString(), QStringLiteral("Garcia, Bobby (DOC1)"));
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_real_board"));
    }

    void aWrongPasswordIsToldByTheDatabase() {
        // Only the password differs from the working settings, so a failure points to the login
        // and not to the host or port.
        openAndFill(QStringLiteral("not the password"));
        clickInView(item("bridgeTestButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->testing(), 15000);
        QVERIFY(!controller()->testOk());
        // These words come from the database server, so finding them shows that it was reached and
        // that its reason is passed on to the screen.
        QVERIFY2(controller()->testMessage().contains(QStringLiteral("Access denied")),
                 qPrintable(controller()->testMessage()));
        QTRY_VERIFY(item("bridgeTestResult")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("bridge_real_wrong_password"));
    }
};

MENDORA_TEST_MAIN(BridgeServerTest)
#include "BridgeServerTest.moc"
