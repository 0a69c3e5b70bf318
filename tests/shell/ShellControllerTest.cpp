/*
 * Drives one ShellController through a real window, a fake tray and a fake server, and checks the
 * tray icon and menu, the view modes, the dock's place and closing. The controller, window and
 * server are shared by all cases, so init() brings the window back to 1100 × 700 and forgets the
 * stored mode, and cases undo other changes themselves. Most cases open a dashboard and let it go
 * at the end of a scope; tray clicks have an effect only while one is open. Timings are shortened
 * so that blinking and docking can be waited for, or stretched to an hour to keep a step from
 * happening.
 */
#include "shell/ShellController.h"

#include "FakeWsServer.h"
#include "TestEnv.h"
#include "board/DashboardController.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "platform/TrayService.h"
#include "platform/WindowService.h"

#include <QCloseEvent>
#include <QFocusEvent>

using namespace std::chrono_literals;

namespace {
/// The tray as tests see it: what was set on it, and clicks on demand.
class FakeTray : public TrayBackend {
  public:
    // Icons are kept as a list, in the order they were set, so that blinking can be checked as a
    // sequence; the tool tip and the menu keep only their latest value.
    QStringList icons;
    QString toolTip;
    QList<TrayMenuItem> menu;
    int popUps = 0;
    void setIcon(const QString &path) override { icons << path; }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setContextMenu(const QList<TrayMenuItem> &items) override { menu = items; }
    void popUpContextMenu() override { ++popUps; }
    // Looks the key up in the menu set last and sends that entry's id, as a real tray would. A key
    // that is not in the menu sends nothing.
    void click(const QString &key) {
        for (const TrayMenuItem &item : menu)
            if (item.key == key)
                Q_EMIT menuItemClicked(item.id);
    }
};
} // namespace

class ShellControllerTest : public QObject {
    Q_OBJECT
    FakeTray *tray = nullptr;
    WindowService &ws = WindowService::instance();
    QQuickWindow *window = nullptr;
    FakeWsServer server;
    TimeContext time;
    // Declared after the TimeContext it is built with, so it is destroyed before it.
    std::unique_ptr<ShellController> shell;

    // The caller owns the dashboard: when the pointer goes, the dashboard is closed, and several
    // cases rely on that moment.
    std::unique_ptr<DashboardController> openDashboard() {
        auto d = std::make_unique<DashboardController>();
        d->setServerUrl(server.baseUrl());
        d->open();
        return d;
    }
    // Sends the event straight to the window, without a window manager. It has been handled when
    // this returns, so callers may check its effect at once. Every type but Close is sent as a
    // focus event, so pass only focus types besides it.
    void sendToWindow(QEvent::Type type) {
        if (type == QEvent::Close) {
            QCloseEvent close;
            QCoreApplication::sendEvent(window, &close);
        } else {
            QFocusEvent focus(type);
            QCoreApplication::sendEvent(window, &focus);
        }
    }

  private Q_SLOTS:
    void initTestCase() {
        clearPreferences();
        auto fake = std::make_unique<FakeTray>();
        // The plain pointer is taken before ownership moves to TrayService; it stays good only
        // while this backend is installed.
        tray = fake.get();
        TrayService::instance().setBackend(std::move(fake));
        // The factory has to be set before the window service is initialised, since that is when
        // the window is made.
        ws.setWindowFactory([] { return new QQuickWindow; });
        spawn(ws.wsEnsureInitialized());
        QTRY_VERIFY(ws.window());
        window = ws.window();
        spawn(ws.wsSetPreventClose(true));
        // Short enough to wait for in a test, long enough to tell one phase of the blink from the
        // next.
        time.timings.trayBlink = 40ms;
        time.timings.windowModeDelay = 10ms;
        shell = std::make_unique<ShellController>(time);
    }
    void init() {
        QTRY_VERIFY(!shell->expanding()); // a dock opened by the test before is settled
        Preferences::instance().remove(QStringLiteral("view_mode"));
        window->show();
        window->resize(1100, 700);
        QVERIFY(QTest::qWaitForWindowActive(window)); // its focus-in is behind us
        // A focus-in that arrived late would stop a blink or open a dock in the middle of the
        // case.
        QCoreApplication::processEvents();
        // Cleared last, so that icons set while the window settled are not counted in the case.
        tray->icons.clear();
        tray->popUps = 0;
    }

    void startUpSetsIconToolTipAndMenu() {
        spawn(Tray::initTray());
        QCOMPARE(tray->icons, QStringList{QStringLiteral("assets/client_icon.ico")});
        QCOMPARE(tray->toolTip, QStringLiteral("Mendora — Office Paging"));
        QStringList shown;
        QSet<int> ids;
        for (const TrayMenuItem &item : tray->menu) {
            shown << (item.separator ? QStringLiteral("---") : item.key + QLatin1Char('=') + item.label);
            ids << item.id;
        }
        QCOMPARE(shown, QStringList({"show=Open Mendora", "grid=Reset to Full Window", "---", "exit=Exit"}));
        // A set drops duplicates, so 4 means that the three entries and the separator all have
        // different ids.
        QCOMPARE(ids.size(), 4); // clicks are told apart by id
    }

    // Only the exact stored names count: "Sidebar" and "tiles" both fall back to grid.
    void viewModeIsReadExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mode");
        QTest::newRow("unset") << ""
                               << "grid";
        QTest::newRow("floating") << "floating"
                                  << "floating";
        QTest::newRow("sidebar") << "sidebar"
                                 << "sidebar";
        QTest::newRow("other letter case") << "Sidebar"
                                           << "grid";
        QTest::newRow("unknown") << "tiles"
                                 << "grid";
    }
    void viewModeIsReadExactly() {
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        // init() has removed the preference, so the "unset" row reads a missing one.
        if (!stored.isEmpty())
            Preferences::instance().setString(QStringLiteral("view_mode"), stored);
        ScopedValue later(time.timings.windowModeDelay, 1h); // the stored mode's window stays out of the way
        auto d = openDashboard();
        // The controller and the dashboard must agree on the mode.
        QCOMPARE(ViewModes::storedName(shell->viewMode()), mode);
        QCOMPARE(ViewModes::storedName(d->viewMode()), mode);
    }

    void blinkAlternatesAndStopsOnFocus() {
        auto d = openDashboard();
        shell->startTrayBlink();
        QVERIFY(tray->icons.isEmpty()); // the first change comes one phase later
        // With phases of 40 ms the third change comes after about 120 ms: red, normal, red.
        QTRY_VERIFY(tray->icons.size() >= 3);
        QCOMPARE(tray->icons.mid(0, 3), QStringList({"assets/client_icon_red.ico", "assets/client_icon.ico",
                                                     "assets/client_icon_red.ico"}));
        // Starting again restarts the cycle: red comes one phase after the restart.
        shell->startTrayBlink();
        // Drops the changes of the first cycle, so the first icon left in the list belongs to the
        // restarted one.
        tray->icons.clear();
        QTRY_VERIFY(!tray->icons.isEmpty());
        QCOMPARE(tray->icons.first(), QStringLiteral("assets/client_icon_red.ico"));

        // The focus is handled within the call, so the blink must already be off and the normal
        // icon back, whichever phase it was in.
        sendToWindow(QEvent::FocusIn);
        QVERIFY(!shell->isTrayBlinking());
        QCOMPARE(tray->icons.last(), QStringLiteral("assets/client_icon.ico"));
    }

    void blinkRunsWhileConnectingAndStopsWhenLive() {
        auto d = openDashboard();
        // No connection is up yet when the first frame is drawn, which is what starts the blink.
        d->firstFrameDrawn();
        QVERIFY(shell->isTrayBlinking());
        QTRY_COMPARE(server.connectionCount(), 1);
        server.sendToAll(QStringLiteral("{\"event\":\"PING\"}")); // the link is up with its first frame
        QTRY_VERIFY(d->connected());
        QVERIFY(!shell->isTrayBlinking());
        QCOMPARE(tray->icons.last(), QStringLiteral("assets/client_icon.ico"));
    }

    // In every view mode the close button hides the window; the tray brings it back.
    void closeButtonHidesTheWindowWhileADashboardIsOpen_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("grid") << "grid";
        QTest::newRow("floating") << "floating";
        QTest::newRow("sidebar") << "sidebar";
    }
    void closeButtonHidesTheWindowWhileADashboardIsOpen() {
        QFETCH(QString, mode);
        auto d = openDashboard();
        // The rows hold only known mode names, so the result can be dereferenced without a check.
        QCoro::waitFor(shell->setViewMode(*ViewModes::fromStoredName(mode)));
        QTRY_VERIFY(window->isVisible());
        sendToWindow(QEvent::Close);
        QTRY_VERIFY(!window->isVisible());
        // The window was hidden and not closed, so the next close must be held back as well.
        QVERIFY(ws.preventClose());
        Q_EMIT tray->leftMouseDown();
        QTRY_VERIFY(window->isVisible());
        Preferences::instance().setString(PrefKeys::viewMode, QStringLiteral("grid"));
        // Resizable again before the next init() sets the size to 1100 × 700.
        QCoro::waitFor(ws.wsSetResizable(true));
    }

    // The limit is 400: a grid window 399 wide goes back to 1100 × 700, one 400 wide keeps its
    // size. A floating window is meant to be narrow, so 320 stays.
    void leftClickShowsAndRestoresANarrowGridWindow_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("after");
        QTest::newRow("grid, 399 wide") << "grid" << 399 << QSize(1100, 700);
        QTest::newRow("grid, 400 wide") << "grid" << 400 << QSize(400, 600);
        QTest::newRow("floating, 320 wide") << "floating" << 320 << QSize(320, 600);
    }
    void leftClickShowsAndRestoresANarrowGridWindow() {
        QFETCH(QString, mode);
        QFETCH(int, width);
        QFETCH(QSize, after);
        Preferences::instance().setString(QStringLiteral("view_mode"), mode);
        ScopedValue later(time.timings.windowModeDelay, 1h); // the stored mode's window stays out of the way
        auto d = openDashboard();
        QTRY_COMPARE(ViewModes::storedName(shell->viewMode()), mode);
        window->hide();
        // The height differs from the full window's 700, so the result shows whether both sides
        // were restored or neither.
        window->resize(width, 600);
        Q_EMIT tray->leftMouseDown();
        QTRY_VERIFY(window->isVisible());
        QTRY_COMPARE(window->size(), after);
    }

    void rightClickOpensTheMenuOnlyWhileADashboardListens() {
        // With no dashboard open neither button does anything: no menu pops up and the hidden
        // window stays hidden.
        Q_EMIT tray->rightMouseDown();
        QCOMPARE(tray->popUps, 0);
        window->hide();
        Q_EMIT tray->leftMouseDown();
        QVERIFY(!window->isVisible());
        {
            auto d = openDashboard();
            Q_EMIT tray->rightMouseDown();
            QTRY_COMPARE(tray->popUps, 1);
        }
        // The dashboard went with its scope, so this click must leave the count at 1.
        Q_EMIT tray->rightMouseDown();
        QCOMPARE(tray->popUps, 1);
    }

    void resetToFullWindowStoresGridAndShows() {
        Preferences::instance().setString(QStringLiteral("view_mode"), QStringLiteral("floating"));
        auto d = openDashboard();
        QTRY_COMPARE(ViewModes::storedName(shell->viewMode()), QStringLiteral("floating"));
        window->hide();
        // Unlike opening the dock by focus, this choice is stored: the mode, the preference and
        // the size must all change.
        tray->click(QStringLiteral("grid"));
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(ViewModes::storedName(shell->viewMode()), QStringLiteral("grid"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("view_mode")), QStringLiteral("grid"));
        QTRY_COMPARE(window->size(), QSize(1100, 700));
    }

    void aPageBringsTheDockForwardOnlyWhenDocked_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("raised");
        QTest::newRow("grid") << "grid" << false;
        QTest::newRow("floating") << "floating" << false;
        QTest::newRow("sidebar") << "sidebar" << true;
    }
    void aPageBringsTheDockForwardOnlyWhenDocked() {
        QFETCH(QString, mode);
        QFETCH(bool, raised);
        Preferences::instance().setString(QStringLiteral("view_mode"), mode);
        ScopedValue later(time.timings.windowModeDelay, 1h);
        // Off before the page comes, so that the flag seen at the end can only have been set
        // during this row.
        spawn(ws.wsSetAlwaysOnTop(false));
        // The server is shared by all cases, so the row waits for one connection more than there
        // were.
        const int before = server.connectionCount();
        auto d = openDashboard();
        d->firstFrameDrawn();
        QTRY_COMPARE(ViewModes::storedName(shell->viewMode()), mode);
        QTRY_COMPARE(server.connectionCount(), before + 1);
        server.sendToAll(QStringLiteral("{\"event\":\"INIT\",\"rooms\":[{\"id\":1,\"name\":\"Op 1\"}],"
                                        "\"button_types\":[],\"active_pages\":[]}"));
        QTRY_VERIFY(d->connected());
        server.sendToAll(QStringLiteral("{\"event\":\"PAGE\",\"page_id\":7,\"room\":\"Op 1\","
                                        "\"type\":\"Doctor Needed\"}"));
        // Once the page is counted it has reached the dashboard; only then does a missing flag in
        // the grid and floating rows mean something.
        QTRY_COMPARE(d->activeCount(), 1);
        if (raised) // docked: shown, kept on top, and the tray blinks
            QTRY_VERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window->flags().testFlag(Qt::WindowStaysOnTopHint), raised);
        QCOMPARE(shell->isTrayBlinking(), raised);
        d.reset();
        spawn(ws.wsSetAlwaysOnTop(false));
    }

    // The default dock sits 16 px in from the bottom-right corner of the screen's usable area, on
    // any screen size, beside a task bar, and on a second screen.
    void theDockCornerIsTheScreens_data() {
        // Each corner is the area's origin plus its size, less 100 for the dock and 16 for the
        // gap. The second screen gives 1920 + 1280 - 116 = 3084 across and 1024 - 116 = 908 down;
        // the task bar on the left gives 64 + 1856 - 116 = 1804.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("1600 × 1000") << QRect(0, 0, 1600, 1000) << QPoint(1484, 884);
        QTest::newRow("1920 × 1080, task bar below") << QRect(0, 0, 1920, 1040) << QPoint(1804, 924);
        QTest::newRow("task bar on the left") << QRect(64, 0, 1856, 1080) << QPoint(1804, 964);
        QTest::newRow("a second screen to the right") << QRect(1920, 0, 1280, 1024) << QPoint(3084, 908);
    }
    void theDockCornerIsTheScreens() {
        QFETCH(QRect, available);
        QFETCH(QPoint, corner);
        QCOMPARE(ShellController::dockCorner(available), corner);
        QVERIFY(available.contains(QRect(corner, QSize(100, 100))));
    }

    // Docking with nothing stored from a 1100 × 700 board: the bottom-right corner, 100 × 100,
    // frameless, on top and off the task bar. Focus opens the full board without storing it.
    void dockAtTheCornerAndOutOnFocus() {
        // A stored place would win over the corner, so both coordinates are removed.
        Preferences::instance().remove(PrefKeys::dockPosX);
        Preferences::instance().remove(PrefKeys::dockPosY);
        auto d = openDashboard();
        QCoro::waitFor(shell->setViewMode(ViewMode::Docked));
        QTRY_COMPARE(
            window->geometry(),
            QRect(ShellController::dockCorner(window->screen()->availableGeometry()), QSize(100, 100)));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window->flags().testFlag(Qt::Tool)); // no task-bar button
        QVERIFY(!shell->dockExpanded());
        QCOMPARE(Preferences::instance().getString(PrefKeys::viewMode), QStringLiteral("sidebar"));

        // Made after docking, so it counts only the change from docked to grid.
        QSignalSpy modes(shell.get(), &ShellPort::viewModeChanged);
        sendToWindow(QEvent::FocusIn);
        sendToWindow(QEvent::FocusIn); // a second focus while opening starts nothing more
        QTRY_COMPARE(ViewModes::storedName(shell->viewMode()), QStringLiteral("grid"));
        QTRY_COMPARE(window->size(), QSize(1100, 700));
        QVERIFY(shell->dockExpanded());
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!window->flags().testFlag(Qt::Tool));
        // Two focus events, one change of mode.
        QCOMPARE(modes.count(), 1);
        QCOMPARE(Preferences::instance().getString(PrefKeys::viewMode),
                 QStringLiteral("sidebar")); // docks again next start
    }

    // A moved dock comes back where it was put; a moved floating window is not remembered.
    void dockRemembersItsPlace() {
        Preferences::instance().remove(PrefKeys::dockPosX);
        Preferences::instance().remove(PrefKeys::dockPosY);
        {
            auto d = openDashboard();
            QCoro::waitFor(shell->setViewMode(ViewMode::Floating));
            QTRY_COMPARE(window->size(), QSize(320, 520));
            // Moves the floating window away from the corner, to show that its place is not taken
            // over as the dock's.
            window->setPosition(500, 300);
            QCoro::waitFor(shell->setViewMode(ViewMode::Docked));
            // The screen's corner, wherever the floating window was.
            QTRY_COMPARE(
                window->geometry(),
                QRect(ShellController::dockCorner(window->screen()->availableGeometry()), QSize(100, 100)));
            window->setPosition(300, 200); // as the window manager moves it after a drag
            // The fallback of -1 cannot be mistaken for a stored 300 or 200.
            QTRY_COMPARE(Preferences::instance().getDouble(PrefKeys::dockPosX, -1), 300.0);
            QCOMPARE(Preferences::instance().getDouble(PrefKeys::dockPosY, -1), 200.0);
        }
        // Next start: the stored mode docks at the stored place.
        QCoro::waitFor(ws.wsSetResizable(true));
        // A large window at the origin, so the dock's place and size below can only come from what
        // was stored.
        window->resize(1100, 700);
        window->setPosition(0, 0);
        QTRY_COMPARE(window->geometry(), QRect(0, 0, 1100, 700));
        // Docking stored the sidebar mode above, so opening a dashboard is enough to dock again.
        auto d = openDashboard();
        QTRY_COMPARE(window->geometry(), QRect(300, 200, 100, 100));
        // Opens the full board again, which also shows that the size from before docking is
        // remembered.
        sendToWindow(QEvent::FocusIn);
        QTRY_COMPARE(window->size(), QSize(1100, 700));
        Preferences::instance().setString(PrefKeys::viewMode, QStringLiteral("grid"));
    }

    void exitTurnsPreventCloseOffAndCloses() {
        auto d = openDashboard();
        tray->click(QStringLiteral("exit"));
        // With the dashboard still open the close button would only hide the window and leave
        // preventClose() on; here it has to be off as well.
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!ws.preventClose());
        // Puts back what initTestCase() set, as the window service is shared.
        spawn(ws.wsSetPreventClose(true));
    }
};

MENDORA_TEST_MAIN(ShellControllerTest)
#include "ShellControllerTest.moc"
