#pragma once

#include "platform/ViewMode.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

/// @brief What the screens ask of the application shell: the view mode and the window shaped for it,
/// the tray icon's blink and bringing the window forward. The shell's controller installs itself at
/// start-up; until then (a screen built alone in a test) the view mode is the grid and the calls change
/// nothing.
class ShellPort : public QObject {
    Q_OBJECT
    Q_PROPERTY(ViewModes::ViewMode viewMode READ viewMode NOTIFY viewModeChanged)

  public:
    using QObject::QObject;
    ~ShellPort() override;

    /// The installed shell, or the one that does nothing.
    static ShellPort &current();

    [[nodiscard]] virtual ViewMode viewMode() const { return ViewMode::Grid; }
    /// The user's choice of view mode: stored, then the window is shaped for it.
    virtual QCoro::Task<> setViewMode(ViewMode mode) { co_return; }

    /// A dashboard has opened: the shell listens to the tray and the window and shapes the window
    /// for the stored view mode. Closing undoes all of it.
    virtual void dashboardOpened() {}
    virtual void dashboardClosed() {}

    virtual void startTrayBlink() {}
    virtual void stopTrayBlink() {}
    /// Show the window, then give it the focus (not awaited).
    virtual void raiseWindow() {}
    /// A page came in while docked: the dock comes forward and stays on top.
    virtual void notifyDockAlert() {}
    /// A tap on the dock: the full board opens (the stored view mode stays the dock).
    virtual void openFromDock() {}
    /// A press and drag on the dock moves the window; the new place is remembered.
    virtual void startDockDrag() {}

  Q_SIGNALS:
    void viewModeChanged();
    /// The docked window has come forward for a page.
    void dockAlerted();

  protected:
    /// Makes this the current shell (nullptr: the one that does nothing again).
    static void install(ShellPort *shell);
};
