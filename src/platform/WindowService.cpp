/*
 * Holds the application's main window and turns its Qt events into WindowEvent notices for
 * registered listeners. The window comes from the factory in wsEnsureInitialized, which must
 * succeed before wsWaitUntilReadyToShow is called. attach puts an event filter on the window, and
 * focus, move, size, state and close events all pass through it. The window is held by a guarded
 * pointer that turns null when the window is destroyed, so most operations then do nothing. Size
 * limits and the close policy are kept here as well, because later calls and the filter depend on
 * them.
 */
#include "platform/WindowService.h"

#include "platform/NativeWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace {
// A window move is a stream of Move events; "moved" is reported once the stream has been quiet this long.
constexpr int kMovedQuietMs = 250;
// Stands for "no upper limit" when the window becomes resizable again.
constexpr int kMaxWindowSize = 16777215;
} // namespace

WindowService &WindowService::instance() {
    // Created once and never deleted, so its timer is not torn down during static destruction,
    // after the application object is gone.
    static WindowService *service = new WindowService;
    return *service;
}

// Every Move event restarts the single-shot timer: moves at 0, 100 and 200 ms give one Moved at
// about 450 ms.
WindowService::WindowService() {
    m_movedDebounce.setSingleShot(true);
    m_movedDebounce.setInterval(kMovedQuietMs);
    connect(&m_movedDebounce, &QTimer::timeout, this, [this] { notify(WindowEvent::Moved); });
}

void WindowService::setShowCustomTitleBar(bool on) {
    if (on == m_showCustomTitleBar)
        return;
    m_showCustomTitleBar = on;
    Q_EMIT showCustomTitleBarChanged();
}

// The filter is taken off the old window first, so a replaced window no longer reports events
// here.
void WindowService::attach(QQuickWindow *window) {
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

// Repeated calls are harmless, as the factory runs only while there is no window. The exception
// reaches the caller when the task is awaited.
QCoro::Task<> WindowService::wsEnsureInitialized() {
    if (!m_window && m_factory)
        attach(m_factory());
    if (!m_window)
        throw std::runtime_error("the main window could not be created");
    co_return;
}

QCoro::Task<> WindowService::wsWaitUntilReadyToShow(WindowOptions options,
                                                    std::function<QCoro::Task<>()> onReady) {
    // Used without a null check, so the window must already exist.
    QQuickWindow *w = m_window;
    m_minimumSize = options.minimumSize;
    w->setTitle(options.title);
    w->setMinimumSize(options.minimumSize);
    w->resize(options.size);
    if (options.backgroundColor.isValid())
        w->setColor(options.backgroundColor);
    setFlag(Qt::Tool, options.skipTaskbar);
    setFlag(Qt::FramelessWindowHint, options.titleBarStyle == TitleBarStyle::Hidden);
    // Centring comes after the resize because the position is worked out from the window's size.
    if (options.center)
        co_await wsCenter();
    // Nothing here shows the window; that is left to the callback, which runs once everything is
    // applied.
    if (onReady)
        co_await onReady();
}

QCoro::Task<> WindowService::wsShow() {
    if (m_window)
        m_window->show();
    co_return;
}

QCoro::Task<> WindowService::wsHide() {
    if (m_window)
        m_window->hide();
    co_return;
}

// Does not show a hidden window or restore a minimised one; restoreAndRaise does that.
QCoro::Task<> WindowService::wsFocus() {
    if (m_window) {
        m_window->raise();
        m_window->requestActivate();
    }
    co_return;
}

// Only a request: the close event passes through eventFilter, where it can be refused.
QCoro::Task<> WindowService::wsClose() {
    if (m_window)
        m_window->close();
    co_return;
}

QCoro::Task<> WindowService::wsSetPreventClose(bool on) {
    m_preventClose = on;
    co_return;
}

QCoro::Task<QRect> WindowService::wsGetBounds() {
    co_return m_window ? m_window->geometry() : QRect();
}

QCoro::Task<QRect> WindowService::wsAvailableArea() {
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    co_return screen ? screen->availableGeometry() : QRect();
}

QCoro::Task<> WindowService::wsSetBounds(QRect bounds) {
    if (m_window) {
        // The limits move before the geometry, so that the new size already lies within them.
        holdSize(bounds.size());
        m_window->setGeometry(bounds);
    }
    co_return;
}

QCoro::Task<> WindowService::wsSetSize(QSize size) {
    if (m_window) {
        holdSize(size);
        m_window->resize(size);
    }
    co_return;
}

// The caller must have checked the window. With resizing off, a call with 300 × 200 sets both
// limits to 300 × 200. m_minimumSize stays untouched, so wsSetResizable(true) can bring the real
// minimum back.
void WindowService::holdSize(QSize size) {
    // Not resizable means not by the user: the program still sizes it, and the size it gives is
    // the one held (the window manager would otherwise keep the old one).
    if (!m_resizable) {
        m_window->setMinimumSize(size);
        m_window->setMaximumSize(size);
    }
}

QCoro::Task<> WindowService::wsSetMinimumSize(QSize size) {
    // Remembered even without a window, since wsSetResizable(true) restores this value.
    m_minimumSize = size;
    if (m_window)
        m_window->setMinimumSize(size);
    co_return;
}

QCoro::Task<> WindowService::wsSetPosition(QPoint topLeft) {
    if (m_window)
        m_window->setPosition(topLeft);
    co_return;
}

QCoro::Task<> WindowService::wsCenter() {
    if (!m_window)
        co_return;
    // The screen under the mouse pointer is used, which need not be the one the window is on.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        co_return;
    QRect frame = m_window->geometry();
    // For an available area of 1920 × 1040 at the origin and a window of 1100 × 700, the top left
    // corner becomes (410, 170).
    frame.moveCenter(screen->availableGeometry().center());
    m_window->setPosition(frame.topLeft());
}

QCoro::Task<> WindowService::wsSetResizable(bool on) {
    m_resizable = on;
    if (m_window) {
        if (on) {
            m_window->setMinimumSize(m_minimumSize);
            m_window->setMaximumSize(QSize(kMaxWindowSize, kMaxWindowSize));
        } else {
            // Equal minimum and maximum sizes are what stop the user from resizing; the size at
            // this moment is the one kept.
            m_window->setMinimumSize(m_window->size());
            m_window->setMaximumSize(m_window->size());
        }
    }
    co_return;
}

QCoro::Task<> WindowService::wsSetSkipTaskbar(bool on) {
    setFlag(Qt::Tool, on);
    // Comes after setFlag, which can recreate the window on some platforms, so that it applies to
    // the resulting window.
    NativeWindow::setSkipTaskbar(m_window, on);
    co_return;
}

QCoro::Task<> WindowService::wsSetAlwaysOnTop(bool on) {
    setFlag(Qt::WindowStaysOnTopHint, on);
    co_return;
}

QCoro::Task<> WindowService::wsSetTitleBarStyle(TitleBarStyle style) {
    setFlag(Qt::FramelessWindowHint, style == TitleBarStyle::Hidden);
    co_return;
}

QCoro::Task<> WindowService::wsStartDragging() {
    if (m_window)
        m_window->startSystemMove();
    co_return;
}

void WindowService::startDragging() {
    if (m_window)
        m_window->startSystemMove();
}

void WindowService::minimize() {
    if (m_window)
        m_window->showMinimized();
}

// A minimised or full-screen window counts as not maximised and becomes maximised.
void WindowService::toggleMaximized() {
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::Maximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowService::requestClose() {
    if (m_window)
        m_window->close();
}

void WindowService::setFlag(Qt::WindowType flag, bool on) {
    // Leaving early when nothing changes avoids recreating the window for no reason. Qt::Tool
    // covers several bits, and testFlag is true only when all of them are set.
    if (!m_window || m_window->flags().testFlag(flag) == on)
        return;
    // Changing the flags of a shown window recreates it hidden on some platforms; show it again.
    const bool wasVisible = m_window->isVisible();
    m_window->setFlag(flag, on);
    if (wasVisible && !m_window->isVisible())
        m_window->show();
}

// Listeners are not owned and must be removed before they are destroyed; null and duplicates are
// ignored.
void WindowService::addListener(WindowListener *listener) {
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void WindowService::removeListener(WindowListener *listener) {
    m_listeners.removeAll(listener);
}

void WindowService::restoreAndRaise() {
    if (!m_window)
        return;
    // A visible maximised window skips this step and so stays maximised.
    if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible())
        m_window->showNormal();
    m_window->raise();
    m_window->requestActivate();
}

void WindowService::notify(WindowEvent event) {
    const auto listeners = m_listeners; // a listener may unregister while being told
    for (WindowListener *l : listeners)
        if (m_listeners.contains(l))
            l->onWindowEvent(event);
}

// exit() rather than quit(): quit() is ignored until the main loop has started.
void WindowService::quitApplication() {
    QCoreApplication::exit(0);
}

// Returning false lets the window handle the event as usual; only a refused close returns true and
// stops it.
bool WindowService::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            notify(WindowEvent::Focus);
            break;
        case QEvent::FocusOut:
            notify(WindowEvent::Blur);
            break;
        case QEvent::Move:
            notify(WindowEvent::Move);
            // Listeners get each Move at once, while the restarted timer puts off the final Moved.
            m_movedDebounce.start();
            break;
        case QEvent::Resize:
            notify(WindowEvent::Resize);
            break;
        case QEvent::WindowStateChange: {
            const Qt::WindowStates now = m_window->windowStates();
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // Minimised is tested first because a window can carry the maximised state along with
            // it. With neither state set, the old state decides: maximised to normal is
            // Unmaximize, minimised to normal is Restore.
            if (now & Qt::WindowMinimized)
                notify(WindowEvent::Minimize);
            else if (now & Qt::WindowMaximized)
                notify(WindowEvent::Maximize);
            else if (change->oldState() & Qt::WindowMaximized)
                notify(WindowEvent::Unmaximize);
            else
                notify(WindowEvent::Restore);
            break;
        }
        case QEvent::Close:
            // Both conditions are needed: without a listener nobody could act on the request, so
            // the window closes even with the policy on. In the closing case the exit call is
            // queued and runs from the event loop, after this event has been handled.
            if (m_preventClose && !m_listeners.isEmpty()) {
                // Someone (the dashboard) decides what a close request means.
                event->ignore();
                notify(WindowEvent::Close);
                return true;
            }
            // Nobody listens (no dashboard yet) or closing is allowed: the window closes and the program
            // ends.
            QMetaObject::invokeMethod(this, &WindowService::quitApplication, Qt::QueuedConnection);
            break;
        default:
            break;
    }
    return false;
}
