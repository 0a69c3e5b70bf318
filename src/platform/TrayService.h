#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

/// @brief One entry of the tray menu; a separator has no key and cannot be chosen.
struct TrayMenuItem {
    QString key;
    QString label;
    bool separator = false;
    int id = 0; ///< given by the tray interface; clicks are reported by it
};

/// @brief The system's tray icon. The real one is QSystemTrayIcon; tests drive a recording fake.
class TrayBackend : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual void setIcon(const QString &path) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem> &items) = 0;
    virtual void popUpContextMenu() = 0;

  Q_SIGNALS:
    void leftMouseDown();
    void rightMouseDown();
    void menuItemClicked(int id);
};

/// @brief Receives tray events; the dashboard registers while it is open.
class TrayListener {
  public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() = 0;
    virtual void onTrayIconRightMouseDown() = 0;
    virtual void onTrayMenuItemClick(const TrayMenuItem &item) = 0;
};

/// @brief The tray wrappers: one operation on the tray icon each, and event delivery to listeners.
/// With no listener, clicks do nothing and the menu does not open.
class TrayService : public QObject {
    Q_OBJECT
  public:
    static inline const QString kIcon = QStringLiteral("assets/client_icon.ico");
    static inline const QString kRedIcon = QStringLiteral("assets/client_icon_red.ico");
    static inline const QString kToolTip = QStringLiteral("Mendora — Office Paging");

    static TrayService &instance();

    /// Puts a backend in place (tests); without one the system tray icon is built on first use.
    void setBackend(std::unique_ptr<TrayBackend> backend);
    [[nodiscard]] TrayBackend &backend();

    QCoro::Task<> traySetIcon(QString path);
    QCoro::Task<> traySetToolTip(QString text);
    QCoro::Task<> traySetContextMenu(QList<TrayMenuItem> items);
    QCoro::Task<> trayPopUpContextMenu();
    void trayAddListener(TrayListener *listener);
    void trayRemoveListener(TrayListener *listener);

    [[nodiscard]] const QList<TrayMenuItem> &menu() const { return m_menu; }
    /// The image last set, as given.
    [[nodiscard]] QString iconPath() const { return m_iconPath; }

    /// "show", "grid", a separator and "exit", in that order.
    static QList<TrayMenuItem> standardMenu();

  private:
    TrayService() = default;
    void attach();
    void notify(const std::function<void(TrayListener *)> &event);

    std::unique_ptr<TrayBackend> m_backend;
    QList<TrayListener *> m_listeners;
    QList<TrayMenuItem> m_menu;
    QString m_iconPath;
};

namespace Tray {
/// Start-up: icon, tooltip and menu, each awaited before the next.
QCoro::Task<> initTray();
} // namespace Tray
