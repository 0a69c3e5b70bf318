/*
 * Keeps the view mode, the window's shape and the tray icon in step while at least one dashboard
 * is open. Opening the first dashboard subscribes to window and tray events, reads the stored mode
 * and starts a timer that shapes the window later; closing the last one ends the subscriptions.
 * The timer, the user's choice and the way out of the dock all lead to applyWindowMode(), which
 * awaits the window service step by step. Because the controller may be gone when an await
 * returns, several coroutines hold a QPointer to it and check that before using members again.
 */
#include "shell/ShellController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "platform/NativeWindow.h"

#include <QPointer>

#include <cmath>
#include <limits>

ShellController::ShellController(const TimeContext &time, QObject *parent) : ShellPort(parent), m_time(time) {
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        // The phase flips before the icon is picked, so the first tick after startTrayBlink()
        // shows the red image.
        m_blinkPhase = !m_blinkPhase;
        spawn(TrayService::instance().traySetIcon(m_blinkPhase ? TrayService::kRedIcon : TrayService::kIcon));
    });
    m_windowModeTimer.setSingleShot(true);
    connect(&m_windowModeTimer, &QTimer::timeout, this, [this] {
        if (m_openDashboards > 0)
            spawn(applyWindowMode(m_viewMode));
    });
    m_expandGuard.setSingleShot(true);
    m_expandGuard.setInterval(300);
    install(this);
}

ShellController::~ShellController() {
    // The listeners are registered only while a dashboard is open, so only then is there anything
    // to remove.
    if (m_openDashboards > 0) {
        WindowService::instance().removeListener(this);
        TrayService::instance().trayRemoveListener(this);
    }
    install(nullptr);
}

void ShellController::dashboardOpened() {
    // Openings are counted: going from 0 to 1 does the set-up, going from 1 to 2 only raises the
    // count, so the listeners are added once.
    if (m_openDashboards++ > 0)
        return;
    WindowService::instance().addListener(this);
    TrayService::instance().trayAddListener(this);
    const QString stored = Preferences::instance().getString(PrefKeys::viewMode);
    // A name that matches no mode gives Grid. The mode is announced at once, but the window keeps
    // its shape until the timer fires.
    setViewModeValue(ViewModes::fromStoredName(stored).value_or(ViewMode::Grid));
    m_windowModeTimer.start(m_time.timings.windowModeDelay);
}

void ShellController::dashboardClosed() {
    // A close without an open is ignored, so the count can't go negative. From 2 to 1 returns
    // here; from 1 to 0 goes on to the teardown.
    if (m_openDashboards == 0 || --m_openDashboards > 0)
        return;
    m_windowModeTimer.stop();
    WindowService::instance().removeListener(this);
    TrayService::instance().trayRemoveListener(this);
    stopTrayBlink();
}

void ShellController::setViewModeValue(ViewMode mode) {
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

QCoro::Task<> ShellController::setViewMode(ViewMode mode) {
    if (m_openDashboards == 0)
        co_return;
    // The user's choice supersedes the stored mode's window, still waiting after the opening.
    m_windowModeTimer.stop();
    // Choosing the current mode again emits nothing here, yet it is still stored and the window
    // still gets reshaped below.
    setViewModeValue(mode);
    Preferences::instance().setString(PrefKeys::viewMode, ViewModes::storedName(mode));
    Preferences::instance().sync();
    // Spawned, not awaited: this task can finish before the window has its new shape.
    spawn(applyWindowMode(mode));
}

QCoro::Task<> ShellController::_applyWindowedTitleBar() {
    WindowService &ws = WindowService::instance();
    if (NativeWindow::isWin10()) {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Hidden);
        ws.setShowCustomTitleBar(true);
    } else {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Normal);
        NativeWindow::applyTitleBarTheme();
    }
}

QCoro::Task<> ShellController::applyWindowMode(ViewMode mode) {
    WindowService &ws = WindowService::instance();
    if (mode == ViewMode::Floating) {
        co_await _applyWindowedTitleBar();
        co_await ws.wsSetAlwaysOnTop(true);
        co_await ws.wsSetSkipTaskbar(false);
        co_await ws.wsSetMinimumSize(QSize(200, 300));
        co_await ws.wsSetSize(QSize(320, 520));
        co_await ws.wsSetResizable(true);
        co_await ws.wsSetPosition(QPoint(40, 40));
    } else if (mode == ViewMode::Grid) {
        co_await _applyWindowedTitleBar();
        co_await ws.wsSetAlwaysOnTop(false);
        co_await ws.wsSetSkipTaskbar(false);
        co_await ws.wsSetMinimumSize(QSize(320, 400));
        co_await ws.wsSetSize(QSize(1100, 700));
        // Centred after the resize, because the centred position depends on the window's size.
        co_await ws.wsCenter();
        co_await ws.wsSetResizable(true);
    } else if (mode == ViewMode::Docked) {
        m_dockExpanded = false;
        ws.setShowCustomTitleBar(false);
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Hidden);
        // Grid's 320 × 400 and Floating's 200 × 300 minimum are both larger than the 100 px dock,
        // so the minimum has to go before the window shrinks.
        co_await ws.wsSetMinimumSize(QSize(0, 0));
        co_await collapseIntoDock();
    }
}

QCoro::Task<> ShellController::collapseIntoDock() {
    // Checked after the awaits, before m_dockPlacedAt is written.
    QPointer<ShellController> self(this);
    WindowService &ws = WindowService::instance();
    if (m_openDashboards > 0) {
        m_dockExpanded = false;
        Q_EMIT viewModeChanged(); // the dock layout is drawn
    }
    co_await ws.wsSetTitleBarStyle(TitleBarStyle::Hidden);
    co_await ws.wsSetMinimumSize(QSize(0, 0));
    co_await ws.wsSetAlwaysOnTop(true);
    co_await ws.wsSetSkipTaskbar(true);
    co_await ws.wsSetResizable(false);
    co_await ws.wsShow();
    Preferences &prefs = Preferences::instance();
    // NaN stands for "never stored", since 0 and negative numbers are valid desktop coordinates.
    // If either coordinate is missing, the default corner is used.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double x = prefs.getDouble(PrefKeys::dockPosX, nan);
    const double y = prefs.getDouble(PrefKeys::dockPosY, nan);
    QPoint corner;
    if (!std::isnan(x) && !std::isnan(y)) {
        corner = QPointF(x, y).toPoint();
    } else {
        // The screen's corner, not the window's: the dock belongs at the edge of the desktop,
        // whatever size the board was.
        QRect area = co_await ws.wsAvailableArea();
        if (area.isEmpty()) // no screen to ask: the view as it is now stands in
            area = QRect(QPoint(0, 0), (co_await ws.wsGetBounds()).size());
        corner = dockCorner(area);
    }
    if (!self)
        co_return;
    // Recorded before the move, so that the Moved event it causes finds this corner and isn't
    // taken for a drag by the user.
    m_dockPlacedAt = corner;
    co_await ws.wsSetBounds(QRect(corner, QSize(kDockSize, kDockSize)));
}

// For a usable area of 1920 × 1040 at (0, 0) this gives x = 1920 - 100 - 16 = 1804 and y = 1040 -
// 100 - 16 = 924. It adds x and width because QRect::right() is one pixel less than that sum.
QPoint ShellController::dockCorner(const QRect &availableArea) {
    return {availableArea.x() + availableArea.width() - kDockSize - kDockMargin,
            availableArea.y() + availableArea.height() - kDockSize - kDockMargin};
}

QCoro::Task<> ShellController::_openFromDock() {
    if (m_expandGuard.isActive())
        co_return;
    QPointer<ShellController> self(this);
    m_expandGuard.start();
    m_windowModeTimer.stop(); // opening the board supersedes the start-up shaping still waiting
    // Set before the first await: the mode still reads Docked until the end of this coroutine, and
    // this flag keeps openFromDock() from starting a second expansion meanwhile.
    m_dockExpanded = true;
    WindowService &ws = WindowService::instance();
    co_await ws.wsSetAlwaysOnTop(false);
    co_await ws.wsSetSkipTaskbar(false);
    co_await ws.wsSetResizable(true);
    co_await applyWindowMode(ViewMode::Grid);
    if (self)
        setViewModeValue(ViewMode::Grid); // not stored: the next start docks again
}

// Called on every focus event, whatever the mode; outside the dock, or once an expansion has
// begun, it does nothing.
void ShellController::openFromDock() {
    if (m_viewMode == ViewMode::Docked && !m_dockExpanded)
        spawn(_openFromDock());
}

void ShellController::startDockDrag() {
    if (m_viewMode == ViewMode::Docked)
        spawn(WindowService::instance().wsStartDragging());
}

void ShellController::startTrayBlink() {
    m_blinkTimer.stop();
    // Starting again while blinking restarts the rhythm: the next change comes a full interval
    // from now.
    m_blinkPhase = false;
    m_blinkTimer.start(m_time.timings.trayBlink);
}

void ShellController::stopTrayBlink() {
    m_blinkTimer.stop();
    m_blinkPhase = false;
    // Sent even if nothing was blinking, since the timer may have stopped on the red image.
    spawn(TrayService::instance().traySetIcon(TrayService::kIcon));
}

void ShellController::raiseWindow() {
    spawn(WindowService::instance().wsShow());
    spawn(WindowService::instance().wsFocus());
}

void ShellController::notifyDockAlert() {
    if (m_viewMode != ViewMode::Docked)
        return;
    QPointer<ShellController> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would vanish with the temporary lambda at the first suspension. The window is
    // shown but not given focus here, because a Focus event would open the full board.
    spawn([](QPointer<ShellController> shell) -> QCoro::Task<> {
        co_await WindowService::instance().wsShow();
        co_await WindowService::instance().wsSetAlwaysOnTop(true);
        if (shell)
            Q_EMIT shell->dockAlerted();
    }(std::move(self)));
}

void ShellController::onWindowEvent(WindowEvent event) {
    if (event == WindowEvent::Focus) {
        stopTrayBlink();
        // However the dock gets the focus (a click, the tray), the full board opens.
        openFromDock();
    } else if (event == WindowEvent::Moved) {
        if (m_viewMode == ViewMode::Docked)
            spawn([](QPoint placedAt) -> QCoro::Task<> {
                // The event carries no position, so it is asked for here. The comparison uses the
                // corner as it was when the event arrived, without touching the controller.
                const QRect bounds = co_await WindowService::instance().wsGetBounds();
                if (bounds.topLeft() == placedAt)
                    co_return; // where docking put it, not where someone dragged it
                Preferences::instance().setDouble(PrefKeys::dockPosX, double(bounds.x()));
                Preferences::instance().setDouble(PrefKeys::dockPosY, double(bounds.y()));
            }(m_dockPlacedAt));
    } else if (event == WindowEvent::Close)
        spawn(WindowService::instance().wsHide()); // the program stays in the tray; only "Exit" ends it
}

void ShellController::onTrayIconMouseDown() {
    spawn(trayLeftClick());
}

QCoro::Task<> ShellController::trayLeftClick() {
    QPointer<ShellController> self(this);
    WindowService &ws = WindowService::instance();
    co_await ws.wsShow();
    co_await ws.wsFocus();
    const QRect bounds = co_await ws.wsGetBounds();
    // A Grid window 350 px wide goes back to 1100 × 700 and the centre; from 400 px up it keeps
    // the user's size.
    if (!self || bounds.width() >= 400)
        co_return;
    // In the compact modes a narrow window is expected.
    if (m_viewMode == ViewMode::Grid)
        co_await applyWindowMode(ViewMode::Grid);
}

void ShellController::onTrayIconRightMouseDown() {
    spawn(TrayService::instance().trayPopUpContextMenu());
}

void ShellController::onTrayMenuItemClick(const TrayMenuItem &item) {
    spawn(trayMenuChoice(item.key));
}

// The key is taken by value because the menu item is only a reference in the caller and may be
// gone after the first await. Other keys do nothing.
QCoro::Task<> ShellController::trayMenuChoice(QString key) {
    WindowService &ws = WindowService::instance();
    if (key == u"show") {
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"grid") {
        co_await setViewMode(ViewMode::Grid);
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"exit") {
        co_await ws.wsSetPreventClose(false);
        co_await ws.wsClose(); // with nothing to stop it, closing ends the program
    }
}
