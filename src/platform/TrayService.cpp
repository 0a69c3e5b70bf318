/*
 * Passes tray operations to a replaceable backend and brings the backend's clicks back to
 * registered listeners. The service remembers the last icon path and menu; the backend reports a
 * menu click by number only, and the service looks the entry up in its own copy. The default
 * backend, built on QSystemTrayIcon, is created at the first operation that needs one. A
 * replacement therefore has to be set before that to keep the system icon from being built.
 */
#include "platform/TrayService.h"

#include "platform/PixelPack.h"

#include <QAction>
#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
/// The asset paths name files shipped with the program; here they live in the resources.
QString resourcePath(const QString &path) {
    // "assets/client_icon.ico" becomes ":/assets/client_icon.ico"; other paths pass through
    // unchanged.
    return path.startsWith(QLatin1String("assets/")) ? QStringLiteral(":/") + path : path;
}

class SystemTrayBackend : public TrayBackend {
  public:
    SystemTrayBackend() {
        // Only a plain click and a context request are forwarded; double and middle clicks are
        // dropped.
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason r) {
                             if (r == QSystemTrayIcon::Trigger)
                                 Q_EMIT leftMouseDown();
                             else if (r == QSystemTrayIcon::Context)
                                 Q_EMIT rightMouseDown();
                         });
    }
    void setIcon(const QString &path) override {
        // From the build's decoded pixels, kept: a blink swaps between the same two every 700 ms.
        auto icon = m_icons.constFind(path);
        if (icon == m_icons.cend())
            icon = m_icons.insert(path, PixelPack::icon(resourcePath(path)));
        m_icon.setIcon(*icon);
        // The icon stays out of the tray until the first image is set; repeated calls do no harm.
        m_icon.show();
    }
    void setToolTip(const QString &text) override { m_icon.setToolTip(text); }
    void setContextMenu(const QList<TrayMenuItem> &items) override {
        // Not handed to QSystemTrayIcon: the menu opens only when the dashboard asks for it.
        m_menu.clear();
        // Clearing the menu deleted the old actions together with their connections, so an old
        // entry cannot report an outdated id.
        for (const TrayMenuItem &item : items) {
            if (item.separator) {
                m_menu.addSeparator()->setEnabled(false);
                continue;
            }
            // The id is copied because the lambda runs long after the loop's item is gone.
            const int id = item.id;
            QObject::connect(m_menu.addAction(item.label), &QAction::triggered, this,
                             [this, id] { Q_EMIT menuItemClicked(id); });
        }
    }
    void popUpContextMenu() override { m_menu.popup(QCursor::pos()); }

  private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QHash<QString, QIcon> m_icons;
};
} // namespace

TrayService &TrayService::instance() {
    static TrayService service;
    return service;
}

// The backend must not be null, since attach connects to its signals. Replacing one destroys the
// old backend and its connections; the stored icon and menu are not sent to the new one.
void TrayService::setBackend(std::unique_ptr<TrayBackend> backend) {
    m_backend = std::move(backend);
    attach();
}

TrayBackend &TrayService::backend() {
    if (!m_backend)
        setBackend(std::make_unique<SystemTrayBackend>());
    return *m_backend;
}

// Delivery runs over a copy of the list. A listener removed by an earlier one is skipped, and one
// added meanwhile waits for the next event.
void TrayService::notify(const std::function<void(TrayListener *)> &event) {
    for (TrayListener *l : QList(m_listeners)) // a listener may unregister while being told
        if (m_listeners.contains(l))
            event(l);
}

void TrayService::attach() {
    connect(m_backend.get(), &TrayBackend::leftMouseDown, this,
            [this] { notify([](TrayListener *l) { l->onTrayIconMouseDown(); }); });
    connect(m_backend.get(), &TrayBackend::rightMouseDown, this,
            [this] { notify([](TrayListener *l) { l->onTrayIconRightMouseDown(); }); });
    // An id that is not in the current menu, or that belongs to a separator, reaches no listener.
    connect(m_backend.get(), &TrayBackend::menuItemClicked, this, [this](int id) {
        for (const TrayMenuItem &item : m_menu)
            if (item.id == id && !item.separator)
                notify([&item](TrayListener *l) { l->onTrayMenuItemClick(item); });
    });
}

QCoro::Task<> TrayService::traySetIcon(QString path) {
    m_iconPath = path;
    backend().setIcon(path);
    co_return;
}

QCoro::Task<> TrayService::traySetToolTip(QString text) {
    backend().setToolTip(text);
    co_return;
}

QCoro::Task<> TrayService::traySetContextMenu(QList<TrayMenuItem> items) {
    int nextId = 1;
    // Separators use up a number too: in the standard menu "show" is 1, "grid" 2, the separator 3
    // and "exit" 4. Numbering comes before the copy into m_menu, so both sides agree on the ids.
    for (TrayMenuItem &item : items)
        item.id = nextId++;
    m_menu = items;
    backend().setContextMenu(m_menu);
    co_return;
}

QCoro::Task<> TrayService::trayPopUpContextMenu() {
    backend().popUpContextMenu();
    co_return;
}

// Refusing duplicates means a listener hears each event once. The pointers are not owned, so a
// listener must be removed before it is destroyed.
void TrayService::trayAddListener(TrayListener *listener) {
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void TrayService::trayRemoveListener(TrayListener *listener) {
    m_listeners.removeAll(listener);
}

QList<TrayMenuItem> TrayService::standardMenu() {
    return {{QStringLiteral("show"), QStringLiteral("Open Mendora")},
            {QStringLiteral("grid"), QStringLiteral("Reset to Full Window")},
            {QString(), QString(), true},
            {QStringLiteral("exit"), QStringLiteral("Exit")}};
}

QCoro::Task<> Tray::initTray() {
    TrayService &tray = TrayService::instance();
    co_await tray.traySetIcon(TrayService::kIcon);
    co_await tray.traySetToolTip(TrayService::kToolTip);
    co_await tray.traySetContextMenu(TrayService::standardMenu());
}
