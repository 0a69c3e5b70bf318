#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

/// @brief Loads views into real windows (offscreen), pokes them and saves what they show.
class ViewHarness {
  public:
    ViewHarness();

    /// Builds a window from QML text (an ApplicationWindow that imports Mendora), shows it and waits
    /// until it has been drawn.
    QQuickWindow *loadWindow(const QByteArray &qml, QSize size = {1100, 700});

    /// The client's own main window, ready, showing a dashboard for this server address as sign-in
    /// leaves it; nullptr (with a warning) when that fails.
    QQuickWindow *openDashboard(const QString &serverUrl, QSize size = {1200, 760});

    QQmlApplicationEngine &engine() { return m_engine; }

    /// Saves the window's current picture as build/screenshots/NAME.png and returns the image.
    static QImage saveScreenshot(QQuickWindow *window, const QString &name);
    /// Waits for the window to draw its next frame.
    static bool waitForFrame(QQuickWindow *window);
    /// Types text into the focused item, key by key.
    static void typeText(QWindow *window, const QString &text);
    /// Clicks the centre of an item.
    static void click(QQuickItem *item);

    /// Every item of the window's visual tree, popups and sheets included.
    static QList<QQuickItem *> allItems(QQuickWindow *window);
    /// The first item of the window (popups included) with this objectName.
    template <typename T = QQuickItem> static T *find(QQuickWindow *window, const QString &objectName) {
        for (QQuickItem *item : allItems(window))
            if (item->objectName() == objectName)
                return qobject_cast<T *>(item);
        return nullptr;
    }

  private:
    QQmlApplicationEngine m_engine;
};
