#pragma once

// A shell that records what the screens ask of it, for tests of a screen without the real shell.

#include "platform/ShellPort.h"

struct FakeShell : ShellPort {
    FakeShell() { install(this); }

    ViewMode mode = ViewMode::Grid;
    bool blinking = false;
    int blinkStarts = 0, blinkStops = 0;
    int raised = 0;
    int dockAlerts = 0;
    int openDashboards = 0;

    [[nodiscard]] ViewMode viewMode() const override { return mode; }
    void dashboardOpened() override { ++openDashboards; }
    void dashboardClosed() override { --openDashboards; }
    void startTrayBlink() override {
        blinking = true;
        ++blinkStarts;
    }
    void stopTrayBlink() override {
        blinking = false;
        ++blinkStops;
    }
    void raiseWindow() override { ++raised; }
    void notifyDockAlert() override { ++dockAlerts; }
};
