#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>

enum class TitleBarStyle { Normal, Hidden };

struct WindowOptions {
    QSize size{1100, 700};
    QSize minimumSize{320, 400};
    bool center = true;
    QColor backgroundColor;
    bool skipTaskbar = false;
    QString title = QStringLiteral("Mendora");
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
};

enum class WindowEvent {
    Blur,
    Focus,
    Maximize,
    Unmaximize,
    Minimize,
    Restore,
    Resize,
    Resized,
    Move,
    Moved,
    Close
};

/// @brief Receives the main window's events; the dashboard registers one while it is open.
class WindowListener {
  public:
    virtual ~WindowListener() = default;
    virtual void onWindowEvent(WindowEvent event) = 0;
};

/// @brief The one main window and every operation on it (the ws* wrappers). Each wrapper is one
/// operation on the window; none adds behaviour of its own.
class WindowService : public QObject {
    Q_OBJECT
    /// True when the application draws its own caption bar.
    Q_PROPERTY(bool showCustomTitleBar READ showCustomTitleBar NOTIFY showCustomTitleBarChanged)

  public:
    static WindowService &instance();

    /// Builds the main window when asked to initialise; set once by the application.
    void setWindowFactory(std::function<QQuickWindow *()> factory) { m_factory = std::move(factory); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    [[nodiscard]] bool showCustomTitleBar() const { return m_showCustomTitleBar; }
    void setShowCustomTitleBar(bool on);

    QCoro::Task<> wsEnsureInitialized();
    QCoro::Task<> wsWaitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> onReady);
    QCoro::Task<> wsShow();
    QCoro::Task<> wsHide();
    QCoro::Task<> wsFocus();
    QCoro::Task<> wsClose();
    QCoro::Task<> wsSetPreventClose(bool on);
    QCoro::Task<QRect> wsGetBounds();
    /// The usable area of the screen the window is on (the primary screen's before it is shown):
    /// the screen less its task bars and panels; empty when there is no screen.
    QCoro::Task<QRect> wsAvailableArea();
    QCoro::Task<> wsSetBounds(QRect bounds);
    QCoro::Task<> wsSetSize(QSize size);
    QCoro::Task<> wsSetMinimumSize(QSize size);
    QCoro::Task<> wsSetPosition(QPoint topLeft);
    QCoro::Task<> wsCenter();
    QCoro::Task<> wsSetResizable(bool on);
    QCoro::Task<> wsSetSkipTaskbar(bool on);
    QCoro::Task<> wsSetAlwaysOnTop(bool on);
    QCoro::Task<> wsSetTitleBarStyle(TitleBarStyle style);
    QCoro::Task<> wsStartDragging();

    Q_INVOKABLE void startDragging();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void requestClose();

    [[nodiscard]] bool preventClose() const { return m_preventClose; }

    void addListener(WindowListener *listener);
    void removeListener(WindowListener *listener);

    /// Brings a hidden or minimised window back at its former place and to the front.
    void restoreAndRaise();

  Q_SIGNALS:
    void showCustomTitleBarChanged();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    WindowService();
    void attach(QQuickWindow *window);
    void notify(WindowEvent event);
    void setFlag(Qt::WindowType flag, bool on);
    void quitApplication();

    std::function<QQuickWindow *()> m_factory;
    void holdSize(QSize size);
    QPointer<QQuickWindow> m_window;
    QList<WindowListener *> m_listeners;
    QTimer m_movedDebounce;
    QSize m_minimumSize{320, 400};
    bool m_preventClose = false;
    bool m_resizable = true;
    bool m_showCustomTitleBar = false;
};
