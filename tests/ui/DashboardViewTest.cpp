#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "app/Timings.h"
#include "board/DashboardController.h"
#include "services/Preferences.h"
#include "theme/ThemeService.h"

#include <QQmlComponent>
#include <QTcpServer>

using namespace std::chrono_literals;

class DashboardViewTest : public QObject {
    Q_OBJECT
    ViewHarness harness;
    QQuickWindow *window = nullptr;
    std::unique_ptr<InProcessServer> server;

    QQuickItem *item(const char *name) { return ViewHarness::find(window, QString::fromLatin1(name)); }
    DashboardController *dashboard() { return item("dashboardScreen")->findChild<DashboardController *>(); }
    QString text(const char *name) { return item(name)->property("text").toString(); }

    /// The main window showing a dashboard for this address, as sign-in leaves it.
    void openDashboard(const QString &url) {
        delete window;
        QQmlComponent component(&harness.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Main.qml")));
        window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        window->resize(1200, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setProperty("controlsReady", true);
        window->setProperty("rootReady", true);
        QTRY_VERIFY(item("screenStack"));
        const QVariant screenUrl = QStringLiteral("qrc:/qt/qml/Mendora/DashboardScreen.qml");
        QVariantMap properties;
        properties.insert(QStringLiteral("serverUrl"), url);
        QMetaObject::invokeMethod(item("screenStack"), "replaceAll", Q_ARG(QVariant, screenUrl),
                                  Q_ARG(QVariant, QVariant(properties)));
        QTRY_VERIFY(item("dashboardScreen"));
    }

  private Q_SLOTS:
    void initTestCase() {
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
        Timings::current().reconnectShort = 100ms;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        openDashboard(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QVERIFY(item("connectingPanel")->isVisible());
        QVERIFY(!item("roomList")->isVisible());
        QTRY_COMPARE(text("attemptText"), QStringLiteral("Connecting…  (attempt 2)"));
        QCOMPARE(text("connectionLabel"), QStringLiteral("Reconnecting…"));
        QVERIFY(!item("activeBadge")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_connecting"));
    }

    void liveBoardWithAPage() {
        Preferences::instance().setString(QStringLiteral("md_room_name"), QStringLiteral("Front Desk"));
        openDashboard(server->baseUrl());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QTRY_VERIFY(item("roomList")->isVisible());
        QVERIFY(!item("connectingPanel")->isVisible());
        QVERIFY(item("roomChip")->isVisible());
        DashboardController *d = dashboard();
        const auto types = d->alertTypes();
        d->sendPage(int(d->rooms()->index(2, 0).data(RoomListModel::RoomIdRole).toInt()),
                    types.front().toMap().value(QStringLiteral("id")).toInt());
        QTRY_COMPARE(text("activeBadgeText"), QStringLiteral("1 ACTIVE"));
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_live"));

        ViewHarness::click(item("broadcastButton"));
        QObject *dialog = item("dashboardScreen")->findChild<QObject *>(QStringLiteral("broadcastDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool()); // open and done animating in
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_broadcast_dialog"));
    }
};

MENDORA_TEST_MAIN(DashboardViewTest)
#include "DashboardViewTest.moc"
