#pragma once

#include "core/TimeContext.h"
#include "platform/ShellPort.h"
#include "platform/TrayService.h"
#include "platform/WindowService.h"

#include <QTimer>

/// @brief The shell's answers to the screens: the view mode and the window modes, the tray icon's
/// blink, its clicks and menu, the close button, and raising the window. Installed as the current
/// shell for as long as it lives.
class ShellController : public ShellPort, public WindowListener, public TrayListener {
    Q_OBJECT

  public:
    explicit ShellController(const TimeContext &time = TimeContext::system(), QObject *parent = nullptr);
    ~ShellController() override;

    [[nodiscard]] ViewMode viewMode() const override { return m_viewMode; }
    QCoro::Task<> setViewMode(ViewMode mode) override;
    /// Shapes the window for a mode without storing anything.
    QCoro::Task<> applyWindowMode(ViewMode mode);

    void dashboardOpened() override;
    void dashboardClosed() override;

    void startTrayBlink() override;
    void stopTrayBlink() override;
    [[nodiscard]] bool isTrayBlinking() const { return m_blinkTimer.isActive(); }
    void raiseWindow() override;
    void notifyDockAlert() override;
    void openFromDock() override;
    void startDockDrag() override;

    /// Into the dock: the 100 × 100 window at its stored place or the default corner.
    QCoro::Task<> collapseIntoDock();
    /// The dock's default place: the bottom-right corner of the screen's usable area, 16 px in.
    [[nodiscard]] static QPoint dockCorner(const QRect &availableArea);
    static constexpr int kDockSize = 100;
    static constexpr int kDockMargin = 16;
    /// True from the start of an expansion until the next collapse.
    [[nodiscard]] bool dockExpanded() const { return m_dockExpanded; }
    /// Within the 300 ms after an expansion started, when further ones are ignored.
    [[nodiscard]] bool expanding() const { return m_expandGuard.isActive(); }

    void onWindowEvent(WindowEvent event) override;
    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const TrayMenuItem &item) override;

  private:
    /// Out of the dock into the full board, once within the expanding guard's 300 ms.
    QCoro::Task<> _openFromDock();
    QCoro::Task<> _applyWindowedTitleBar();
    QCoro::Task<> trayLeftClick();
    QCoro::Task<> trayMenuChoice(QString key);
    void setViewModeValue(ViewMode mode);

    const TimeContext &m_time;
    int m_openDashboards = 0;
    ViewMode m_viewMode = ViewMode::Grid;
    QTimer m_blinkTimer;
    bool m_blinkPhase = false; // true while the red image shows
    QTimer m_windowModeTimer;
    bool m_dockExpanded = false;
    QPoint m_dockPlacedAt; // where docking last put the window
    QTimer m_expandGuard;  // running for the 300 ms after an expansion starts
};
