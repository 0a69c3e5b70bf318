#include "shell/ShellController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "platform/NativeWindow.h"

#include <QPointer>

ShellController::ShellController(const TimeContext &time, QObject *parent) : ShellPort(parent), m_time(time) {
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkPhase = !m_blinkPhase;
        spawn(TrayService::instance().traySetIcon(m_blinkPhase ? TrayService::kRedIcon : TrayService::kIcon));
    });
    m_windowModeTimer.setSingleShot(true);
    connect(&m_windowModeTimer, &QTimer::timeout, this, [this] {
        if (m_openDashboards > 0)
            spawn(_applyWindowMode(m_viewMode));
    });
    install(this);
}

ShellController::~ShellController() {
    if (m_openDashboards > 0) {
        WindowService::instance().removeListener(this);
        TrayService::instance().trayRemoveListener(this);
    }
    install(nullptr);
}

void ShellController::dashboardOpened() {
    if (m_openDashboards++ > 0)
        return;
    WindowService::instance().addListener(this);
    TrayService::instance().trayAddListener(this);
    const QString stored = Preferences::instance().getString(PrefKeys::viewMode, QStringLiteral("grid"));
    setViewModeValue((stored == u"floating" || stored == u"sidebar") ? stored : QStringLiteral("grid"));
    m_windowModeTimer.start(m_time.timings.windowModeDelay);
}

void ShellController::dashboardClosed() {
    if (m_openDashboards == 0 || --m_openDashboards > 0)
        return;
    m_windowModeTimer.stop();
    WindowService::instance().removeListener(this);
    TrayService::instance().trayRemoveListener(this);
    stopTrayBlink();
}

void ShellController::setViewModeValue(const QString &mode) {
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

QCoro::Task<> ShellController::setViewMode(QString mode) {
    if (m_openDashboards == 0)
        co_return;
    setViewModeValue(mode);
    Preferences::instance().setString(PrefKeys::viewMode, mode);
    Preferences::instance().sync();
    spawn(_applyWindowMode(mode));
}

QCoro::Task<> ShellController::_applyWindowedTitleBar() {
    WindowService &ws = WindowService::instance();
    if (NativeWindow::isWin10()) {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Hidden);
        ws.setShowCustomTitleBar(true);
    } else {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Normal);
        NativeWindow::_applyTitleBarTheme();
    }
}

QCoro::Task<> ShellController::_applyWindowMode(QString mode) {
    WindowService &ws = WindowService::instance();
    if (mode == u"floating") {
        co_await _applyWindowedTitleBar();
        co_await ws.wsSetAlwaysOnTop(true);
        co_await ws.wsSetSkipTaskbar(false);
        co_await ws.wsSetMinimumSize(QSize(200, 300));
        co_await ws.wsSetSize(QSize(320, 520));
        co_await ws.wsSetResizable(true);
        co_await ws.wsSetPosition(QPoint(40, 40));
    } else if (mode == u"grid") {
        co_await _applyWindowedTitleBar();
        co_await ws.wsSetAlwaysOnTop(false);
        co_await ws.wsSetSkipTaskbar(false);
        co_await ws.wsSetMinimumSize(QSize(320, 400));
        co_await ws.wsSetSize(QSize(1100, 700));
        co_await ws.wsCenter();
        co_await ws.wsSetResizable(true);
    }
    // The dock's window comes with the dock view.
}

void ShellController::startTrayBlink() {
    m_blinkTimer.stop();
    m_blinkPhase = false;
    m_blinkTimer.start(m_time.timings.trayBlink);
}

void ShellController::stopTrayBlink() {
    m_blinkTimer.stop();
    m_blinkPhase = false;
    spawn(TrayService::instance().traySetIcon(TrayService::kIcon));
}

void ShellController::raiseWindow() {
    spawn(WindowService::instance().wsShow());
    spawn(WindowService::instance().wsFocus());
}

void ShellController::notifyDockAlert() {
    if (m_viewMode != u"sidebar")
        return;
    QPointer<ShellController> self(this);
    spawn([](QPointer<ShellController> shell) -> QCoro::Task<> {
        co_await WindowService::instance().wsShow();
        co_await WindowService::instance().wsSetAlwaysOnTop(true);
        if (shell)
            Q_EMIT shell->dockAlerted();
    }(std::move(self)));
}

void ShellController::onWindowEvent(WindowEvent event) {
    if (event == WindowEvent::Focus)
        stopTrayBlink();
    else if (event == WindowEvent::Close)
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
    if (!self || bounds.width() >= 400)
        co_return;
    // In the compact modes a narrow window is expected.
    if (m_viewMode != u"sidebar" && m_viewMode != u"floating")
        co_await _applyWindowMode(QStringLiteral("grid"));
}

void ShellController::onTrayIconRightMouseDown() {
    spawn(TrayService::instance().trayPopUpContextMenu());
}

void ShellController::onTrayMenuItemClick(const TrayMenuItem &item) {
    spawn(trayMenuChoice(item.key));
}

QCoro::Task<> ShellController::trayMenuChoice(QString key) {
    WindowService &ws = WindowService::instance();
    if (key == u"show") {
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"grid") {
        co_await setViewMode(QStringLiteral("grid"));
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"exit") {
        co_await ws.wsSetPreventClose(false);
        co_await ws.wsClose(); // with nothing to stop it, closing ends the program
    }
}
