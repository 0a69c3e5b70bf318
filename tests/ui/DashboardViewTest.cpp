/*
 * Drives the client's main window in front of a real server running in the same process, and
 * checks what a person sees while connecting, on a live board, when switching server and when
 * signing out. Each test opens a dashboard through openDashboard(), which replaces the shared
 * window, and then finds items in it by object name. The server and the stored preferences are
 * shared by the tests, so what one test stores is still there for the next. Expected changes that
 * arrive through the event loop are awaited with the QTRY macros before plain checks read the
 * rest.
 */
#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "app/Timings.h"
#include "board/DashboardController.h"
#include "services/Preferences.h"
#include "theme/ThemeService.h"

#include <QTcpServer>

using namespace std::chrono_literals;

class DashboardViewTest : public QObject {
    Q_OBJECT
    ViewHarness harness;
    // Owned here: openDashboard() deletes the previous window and cleanupTestCase() the last one.
    // Null at first, which delete accepts.
    QQuickWindow *window = nullptr;
    std::unique_ptr<InProcessServer> server;

    QQuickItem *item(const char *name) { return ViewHarness::find(window, QString::fromLatin1(name)); }
    // Look the controller up again after a switch: it belongs to the dashboard screen on show, and
    // a new address brings a new screen.
    DashboardController *dashboard() { return item("dashboardScreen")->findChild<DashboardController *>(); }
    QString text(const char *name) { return item(name)->property("text").toString(); }

    /// The main window showing a dashboard for this address, as sign-in leaves it.
    void openDashboard(const QString &url) {
        delete window;
        window = harness.openDashboard(url);
        QVERIFY(window);
    }

  private Q_SLOTS:
    void initTestCase() {
        // Preferences are cleared only here, once, not between tests.
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
    }
    void cleanupTestCase() {
        delete window;
        server.reset();
    }

    void connectingPanelWhileNoBoardArrives() {
        // Set before the window is built, so that its controller starts with the short delay.
        // Nothing sets it back for the later tests.
        Timings::current().reconnectShort = 100ms;
        // Port 0 lets the system pick a free port. Closing the probe leaves that port with no
        // listener, so connecting to it fails.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        openDashboard(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QVERIFY(item("connectingPanel")->isVisible());
        QVERIFY(!item("gridBoard")->isVisible());
        QTRY_COMPARE(text("attemptText"), QStringLiteral("Connecting…  (attempt 2)"));
        QCOMPARE(text("connectionLabel"), QStringLiteral("Reconnecting…"));
        QVERIFY(!item("activeBadge")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_connecting"));
    }

    // Stands among the slots, but Qt Test runs only slots that take no arguments and return void,
    // so this is not run as a test.
    QObject *dialog(const char *name) {
        return item("dashboardScreen")->findChild<QObject *>(QString::fromLatin1(name));
    }

    void switchServerDialogLeadsToANewDashboard() {
        openDashboard(server->baseUrl());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        QCOMPARE(item("switchServerField")->property("text").toString(), server->baseUrl());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_switch_server_dialog"));

        // The same address changes nothing.
        QMetaObject::invokeMethod(item("connectButton"), "clicked");
        // A popup stays visible until its closing animation ends, hence the wait.
        QTRY_VERIFY(!dialog("switchServerDialog")->property("visible").toBool());
        QCOMPARE(item("dashboardScreen")->property("serverUrl").toString(), server->baseUrl());

        // A new address: stored, and a new dashboard for it.
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        // The spaces around the address are deliberate: the dashboard and the stored preference
        // must both hold it without them.
        item("switchServerField")->setProperty("text", QStringLiteral(" http://127.0.0.1:1 "));
        QMetaObject::invokeMethod(item("connectButton"), "clicked");
        QTRY_COMPARE(item("dashboardScreen")->property("serverUrl").toString(),
                     QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")),
                 QStringLiteral("http://127.0.0.1:1"));
    }

    void signOutReturnsToSignIn() {
        // Stored first, so that its absence at the end shows that signing out removed it.
        Preferences::instance().setString(QStringLiteral("md_username"), QStringLiteral("drlee"));
        openDashboard(server->baseUrl());
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(dialog("switchServerDialog")->property("opened").toBool());
        ViewHarness::click(item("signOutButton"));
        QTRY_VERIFY(dialog("switchUserDialog")->property("opened").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_switch_user_dialog"));
        QMetaObject::invokeMethod(item("confirmSignOut"), "clicked");
        QTRY_VERIFY(item("signInScreen"));
        QCOMPARE(item("signInScreen")->property("serverUrl").toString(), server->baseUrl());
        QVERIFY(!Preferences::instance().contains(QStringLiteral("md_username")));
    }

    void liveBoardWithAPage() {
        Preferences::instance().setString(QStringLiteral("md_room_name"), QStringLiteral("Front Desk"));
        openDashboard(server->baseUrl());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QTRY_VERIFY(item("gridBoard")->isVisible());
        QVERIFY(!item("connectingPanel")->isVisible());
        QVERIFY(item("roomChip")->isVisible());
        DashboardController *d = dashboard();
        // Needs server data with at least one alert type and three rooms: row 2 is the third room.
        const auto types = d->alertTypes();
        d->sendPage(int(d->rooms()->index(2, 0).data(RoomListModel::RoomIdRole).toInt()),
                    types.front().toMap().value(QStringLiteral("id")).toInt());
        QTRY_COMPARE(text("activeBadgeText"), QStringLiteral("1 ACTIVE"));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_live"));

        ViewHarness::click(item("broadcastButton"));
        // Checked for null first, because the next line calls property() on the result.
        QVERIFY(dialog("broadcastDialog"));
        QTRY_VERIFY(dialog("broadcastDialog")->property("opened").toBool()); // open and done animating in
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_broadcast_dialog"));
    }
};

MENDORA_TEST_MAIN(DashboardViewTest)
#include "DashboardViewTest.moc"
