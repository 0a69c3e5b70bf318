/*
 * Runs the real dashboard window against a server started in the same process and walks it through
 * one docking session. Each test gets a new shell, server and sign-in from init, and cleanup takes
 * them down together with the window. Pages and notes are sent over HTTP rather than through the
 * view, so they reach the dock the way another client's changes would. Because the view catches up
 * some time after each request, the steps wait with QTRY checks before they read text or
 * positions. The steps build on each other, so their order matters.
 */
#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/DashboardController.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "net/HttpClient.h"
#include "net/PagingApi.h"
#include "platform/WindowService.h"
#include "shell/ShellController.h"
#include "ui/ThemeService.h"

#include <QCoroTask>

using namespace std::chrono_literals;

/// The dock as staff meet it: docked from the grid's toggle, pulsing with a count and its bubble
/// when a page comes in from another room, the notes on their badge, and a click back to the board.
class DockViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<ShellController> shell;

    // The bubbles are windows of their own, found as QObject children of the dock view. The result
    // is null if no child has that name, and callers use it unchecked.
    QQuickWindow *bubble(const char *name) {
        return item("dockView")->findChild<QQuickWindow *>(QString::fromLatin1(name));
    }
    DashboardController *dashboard() { return item("dashboardScreen")->findChild<DashboardController *>(); }

    /// Another room's PC pages a room, as its own client does.
    void pageFromElsewhere(int roomId, const QString &typeLabel) {
        // -1 stands for "no such label". The loop doesn't stop at a match, so the last type with
        // this label would win.
        int typeId = -1;
        for (const QVariant &t : dashboard()->alertTypes())
            if (t.toMap()[QStringLiteral("label")].toString() == typeLabel)
                typeId = t.toMap()[QStringLiteral("id")].toInt();
        QVERIFY(typeId >= 0);
        send("POST", QStringLiteral("/pages"),
             QStringLiteral(R"({"room_id":%1,"button_type_id":%2})").arg(roomId).arg(typeId).toUtf8());
    }
    void send(const QByteArray &method, const QString &path, const QByteArray &body = {}) {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(server->baseUrl() + path);
        request.headers = {{"Content-Type", "application/json"},
                           {"X-MD-Session", QCoro::waitFor(PagingApi::sessionToken()).toUtf8()}};
        request.body = body;
        request.deadline = 5s;
        // Blocks until the server has answered. A 200 says nothing about the view yet, so callers
        // still wait for the dock to change.
        QCOMPARE(QCoro::waitFor(HttpClient::instance().send(std::move(request))).status, 200);
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        harness.time().timings.windowModeDelay = 10ms;
        // It also keeps the alert bubble's text checkable after the second page, however slow the
        // run.
        harness.time().timings.dockBubble = 1h; // the bubble stays for the pictures
        shell = std::make_unique<ShellController>(harness.time());
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
    }
    void cleanup() {
        // The window is held by a plain pointer, so it is deleted here, before the server and
        // shell it was running with. Deleting null is harmless if the test never opened one.
        delete window;
        window = nullptr;
        server.reset();
        shell.reset();
    }

    void dockPulsesCountsAndOpensTheBoard() {
        window = harness.openDashboard(server->baseUrl(), QSize(1100, 700));
        QVERIFY(window);
        // Hands the service the window that is already open, and must be set before the
        // initialization on the next line.
        WindowService::instance().setWindowFactory([w = window] { return w; });
        QCoro::waitFor(WindowService::instance().wsEnsureInitialized());
        QTRY_COMPARE(item("connectionLabel")->property("text").toString(), QStringLiteral("Live"));
        QVERIFY(ViewHarness::waitForFrame(window));

        ViewHarness::click(item("modeButton_docked"));
        QTRY_VERIFY(item("dockView")->isVisible());
        QTRY_COMPARE(
            window->geometry(),
            QRect(ShellController::dockCorner(window->screen()->availableGeometry()), QSize(100, 100)));
        QVERIFY(!item("gridBoard")->isVisible());
        QVERIFY(!item("dockCountBadge")->isVisible());
        QVERIFY(!item("dockNotesBadge")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("dock_idle"));

        // A note on a room: its badge, and its bubble while the pointer is over the badge.
        send("PUT", QStringLiteral("/rooms/3/note?note=Needs%20new%20bur%20kit"));
        QTRY_VERIFY(item("dockNotesBadge")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        // A point inside the badge, turned from the badge's own coordinates into those of the
        // window, which mouseMove expects.
        const QPoint badge = item("dockNotesBadge")->mapToScene(QPointF(11, 11)).toPoint();
        QTest::mouseMove(window, badge);
        QTRY_VERIFY(bubble("dockNotesBubble")->isVisible());
        // The bubble's bottom edge sits 8 pixels above the dock: with the window at y = 600, 600 +
        // 100 - 108 = 592.
        QCOMPARE(bubble("dockNotesBubble")->y() + bubble("dockNotesBubble")->height(),
                 window->y() + 100 - 108);
        QCOMPARE(bubble("dockNotesBubble")->x(), window->x());
        ViewHarness::saveScreenshot(bubble("dockNotesBubble"), QStringLiteral("dock_notes_bubble"));
        QTest::mouseMove(window, QPoint(50, 10));
        QTRY_VERIFY(!bubble("dockNotesBubble")->isVisible());

        // A page from another room: the count, the pulse and the bubble with the room.
        pageFromElsewhere(2, QStringLiteral("Doctor Needed"));
        QTRY_VERIFY(item("dockCountBadge")->isVisible());
        QCOMPARE(item("dockCountText")->property("text").toString(), QStringLiteral("1"));
        QTRY_VERIFY(bubble("dockAlertBubble")->isVisible());
        QCOMPARE(ViewHarness::find(bubble("dockAlertBubble"), QStringLiteral("dockAlertText"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Op 2"));
        // Right edges line up here, while the notes bubble lines up on the left.
        QCOMPARE(bubble("dockAlertBubble")->x() + bubble("dockAlertBubble")->width(), window->x() + 100);
        pageFromElsewhere(4, QStringLiteral("Hygienist Needed"));
        // Waiting for the 2 proves the second page has arrived, so the unchanged room below is no
        // matter of timing.
        QTRY_COMPARE(item("dockCountText")->property("text").toString(), QStringLiteral("2"));
        QCOMPARE(ViewHarness::find(bubble("dockAlertBubble"), QStringLiteral("dockAlertText"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Op 2")); // the first still leads
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("dock_alerting"));
        ViewHarness::saveScreenshot(bubble("dockAlertBubble"), QStringLiteral("dock_alert_bubble"));

        // A click opens the full board; the stored mode stays the dock.
        ViewHarness::click(item("dockView"));
        QTRY_VERIFY(item("gridBoard")->isVisible());
        QTRY_COMPARE(window->size(), QSize(1100, 700));
        QVERIFY(!bubble("dockAlertBubble")->isVisible());
        // "sidebar" is the stored value for the docked mode.
        QCOMPARE(Preferences::instance().getString(PrefKeys::viewMode), QStringLiteral("sidebar"));
    }
};

MENDORA_TEST_MAIN(DockViewTest)
#include "DockViewTest.moc"
