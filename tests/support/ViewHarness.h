#pragma once

#include "core/TimeContext.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <functional>

/// @brief Loads views into real windows (offscreen), uses them as a person does (mouse, keyboard,
/// screen reader) and saves what they show. Any QML error logged meanwhile fails the test.
class ViewHarness {
  public:
    /// The clock and timings of every controller the harness's views build: change the timings
    /// before building the view; the clock stands still unless the test moves it.
    TimeContext &time() { return m_time; }
    QDateTime &now() { return m_clock.at; }
    ViewHarness();

    /// Builds a window from QML text (an ApplicationWindow that imports Mendora), shows it and waits
    /// until it has been drawn.
    QQuickWindow *loadWindow(const QByteArray &qml, QSize size = {1100, 700});

    /// The client's own main window as start-up leaves it (the server address screen, unless an
    /// address is stored); nullptr (with a warning) when that fails.
    QQuickWindow *openMainWindow(QSize size = {1100, 700});

    /// The client's own main window, ready, showing a dashboard for this server address as sign-in
    /// leaves it; nullptr (with a warning) when that fails.
    QQuickWindow *openDashboard(const QString &serverUrl, QSize size = {1200, 760});

    QQmlApplicationEngine &engine();

    /// Saves the window's current picture as build/screenshots/NAME.png and returns the image; fails the
    /// test when the picture shows a text that a screen reader cannot read (unreadTexts).
    static QImage saveScreenshot(QQuickWindow *window, const QString &name);
    /// Waits for the window to draw its next frame.
    static bool waitForFrame(QQuickWindow *window);
    /// Types text into the focused item, key by key.
    static void typeText(QWindow *window, const QString &text);
    /// Clicks the centre of an item.
    static void click(QQuickItem *item);

    /// Turns the mouse wheel over the point of the window (negative steps scroll down), one notch a step.
    static void wheel(QQuickWindow *window, QPointF at, int steps);
    /// Turns the mouse wheel over the scrolling list that holds the item until the item is shown
    /// whole inside the list; false when it never is.
    static bool wheelIntoView(QQuickItem *item);

    /// Clicks the item at this point of its own.
    static void clickAt(QQuickItem *item, QPointF point);
    /// Presses the mouse on the item's centre and holds it until done() says the long press has
    /// done its work (false when it never did).
    static bool longPress(QQuickItem *item, const std::function<bool()> &done);

    /// Chooses a drop-down entry with the mouse: opens the list, clicks the entry with this label.
    static bool chooseWithMouse(QQuickItem *dropDown, const QString &label);
    /// The visible item of the window whose text is exactly this (popups included), or nullptr.
    static QQuickItem *findText(QQuickWindow *window, const QString &text);

    /// The item as a screen reader sees it (nullptr when it is hidden from assistive technology).
    static QAccessibleInterface *accessible(QQuickItem *item);
    /// Performs an accessibility action (QAccessibleActionInterface::pressAction(), showMenuAction(),
    /// …) on the item; false when the item does not offer it.
    static bool accessibleAction(QQuickItem *item, const QString &action);
    /// Every visible control of the window a person can use but a screen reader could not name,
    /// as "role at x,y" lines; empty when all of them have a name.
    static QStringList unnamedControls(QQuickWindow *window);
    /// Every visible text of the window that nothing a screen reader reaches says (icons left out).
    static QStringList unreadTexts(QQuickWindow *window);

    /// Every item of the window's visual tree, popups and sheets included.
    static QList<QQuickItem *> allItems(QQuickWindow *window);
    /// The visible items with this objectName, in the window's order.
    static QList<QQuickItem *> allVisible(QQuickWindow *window, const QString &objectName);
    /// The first item of the window (popups included) with this objectName.
    template <typename T = QQuickItem>
    static T *find(QQuickWindow *window, const QString &objectName) {
        for (QQuickItem *item : allItems(window))
            if (item->objectName() == objectName)
                return qobject_cast<T *>(item);
        return nullptr;
    }

  private:
    /// The views' "now" stands still at one moment; only a test moves it.
    struct StillClock : Clock {
        QDateTime at{QDate(2026, 3, 2), QTime(9, 0)};
        [[nodiscard]] QDateTime now() const override { return at; }
    } m_clock;
    TimeContext m_time{&m_clock, {}};
    QQmlApplicationEngine m_engine;
};
