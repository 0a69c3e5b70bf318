#include "board/DashboardController.h"

#include "audio/AudioService.h"
#include "audio/Speech.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Spawn.h"
#include "domain/BoardFormat.h"
#include "platform/NativeWindow.h"
#include "platform/WindowService.h"
#include "session/ServerAddress.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>
#include <QVariantMap>

namespace {

/// The dashboard's own answers to the live channel: the window, the alert player, speech, the
/// toasts and the tray.
struct ShellHooks : DashboardHooks {
    explicit ShellHooks(DashboardController &d) : dashboard(d) {}
    DashboardController &dashboard;

    void raiseWindow() override {
        spawn(WindowService::instance().wsShow());
        spawn(WindowService::instance().wsFocus());
    }
    void playAlertThenSpeak(const QString &type, std::function<void()> speak) override {
        AudioService::instance().playAlertThenSpeak(type, std::move(speak));
    }
    void _speakPage(const QString &room, const QString &type) override { spawn(::_speakPage(room, type)); }
    void _showToast(const Room &room, const PageAlertPtr &page) override {
        dashboard.toasts()->_showToast(room, page);
    }
    void hideToastForPage(qint64 pageId) override { dashboard.toasts()->hideToastForPage(pageId); }
    void _showChatToast(const QString &name, const QString &text) override {
        dashboard.toasts()->_showChatToast(name, text);
    }
    void _notifyDockAlert() override {
        if (dashboard.viewMode() != u"sidebar")
            return;
        QPointer<DashboardController> target(&dashboard);
        spawn([](QPointer<DashboardController> d) -> QCoro::Task<> {
            co_await WindowService::instance().wsShow();
            co_await WindowService::instance().wsSetAlwaysOnTop(true);
            if (d && d->isOpen())
                Q_EMIT d->boardChanged();
        }(std::move(target)));
    }
    void _startTrayBlink() override { dashboard._startTrayBlink(); }
    void _stopTrayBlink() override { dashboard._stopTrayBlink(); }
    [[nodiscard]] QString viewMode() const override { return dashboard.viewMode(); }
};
} // namespace

DashboardController::DashboardController(QObject *parent)
    : QObject(parent), m_hooks(std::make_unique<ShellHooks>(*this)),
      m_rooms(std::make_unique<RoomListModel>(m_board)), m_alertLog(std::make_unique<AlertLogModel>(m_board)),
      m_toasts(std::make_unique<AlertToasts>()) {
    // Back in the foreground with the link down: try again at once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_open && m_channel && !m_channel->connected())
            m_channel->_connect();
    });
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_channel)
            m_channel->watchdogTick();
    });
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkPhase = !m_blinkPhase;
        spawn(TrayService::instance().traySetIcon(m_blinkPhase ? TrayService::kRedIcon : TrayService::kIcon));
    });
    m_windowModeTimer.setSingleShot(true);
    connect(&m_windowModeTimer, &QTimer::timeout, this, [this] {
        if (m_open)
            spawn(_applyWindowMode(m_viewMode));
    });
}

DashboardController::~DashboardController() {
    close();
}

void DashboardController::setServerUrl(const QString &url) {
    if (url == m_serverUrl || m_open)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

QVariantList DashboardController::alertTypes() const {
    QVariantList out;
    for (const ButtonType &t : m_board.alertTypes)
        out << QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("label"), t.label},
                           {QStringLiteral("color"), t.color}};
    return out;
}

QString DashboardController::loadOrCreateDeviceId() {
    Preferences &prefs = Preferences::instance();
    QString id = prefs.getString(PrefKeys::deviceId);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces); // version 4, lower case
        prefs.setString(PrefKeys::deviceId, id);
        prefs.sync(); // stored before it is used
    }
    return id;
}

void DashboardController::open() {
    if (m_open)
        return;
    m_open = true;
    m_channel = std::make_unique<LiveChannel>(m_serverUrl, m_board, *m_hooks);
    m_channel->setJitterSeed(QRandomGenerator::global()->generate64() >> 1);
    m_actions = std::make_unique<BoardActions>(m_serverUrl, m_board, *m_hooks);
    const auto redraw = [this] {
        m_rooms->refresh();
        m_alertLog->refresh();
        Q_EMIT boardChanged();
    };
    connect(m_channel.get(), &LiveChannel::boardChanged, this, redraw);
    connect(m_actions.get(), &BoardActions::boardChanged, this, redraw);
    connect(m_actions.get(), &BoardActions::snack, this, &DashboardController::snack);
    connect(m_actions.get(), &BoardActions::requestFinished, this, &DashboardController::actionFinished);
    connect(m_channel.get(), &LiveChannel::connectedChanged, this, &DashboardController::connectionChanged);
    connect(m_channel.get(), &LiveChannel::reconnectAttemptsChanged, this,
            &DashboardController::connectionChanged);
    m_tick.start();
    WindowService::instance().addListener(this);
    TrayService::instance().trayAddListener(this);
    spawn(_loadPrefs());
    _loadMyRoom();
}

void DashboardController::firstFrameDrawn() {
    if (!m_open || !m_channel)
        return;
    NativeWindow::captureForegroundWindowOnce();
    NativeWindow::_applyTitleBarTheme();
    m_hooks->_startTrayBlink();
    m_channel->_connect();
}

void DashboardController::close() {
    if (!m_open)
        return;
    m_open = false;
    m_tick.stop();
    m_windowModeTimer.stop();
    WindowService::instance().removeListener(this);
    TrayService::instance().trayRemoveListener(this);
    m_toasts->close();
    m_hooks->_stopTrayBlink();
    m_board.cancelAllSnoozeTimers();
    m_board.snoozeTimes.clear();
    if (m_channel)
        m_channel->close();
}

QCoro::Task<> DashboardController::_loadPrefs() {
    QPointer<DashboardController> self(this);
    const QString id = loadOrCreateDeviceId();
    m_deviceId = id;
    m_channel->setDeviceId(id);
    Q_EMIT deviceIdChanged();
    const QString stored = Preferences::instance().getString(PrefKeys::viewMode, QStringLiteral("grid"));
    const QString mode = (stored == u"floating" || stored == u"sidebar") ? stored : QStringLiteral("grid");
    if (self && m_open) {
        setViewModeValue(mode);
        m_windowModeTimer.start(Timings::current().windowModeDelay);
    }
    co_return;
}

void DashboardController::setViewModeValue(const QString &mode) {
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

QCoro::Task<> DashboardController::_setViewMode(QString mode) {
    if (!m_open)
        co_return;
    setViewModeValue(mode);
    Preferences::instance().setString(PrefKeys::viewMode, mode);
    Preferences::instance().sync();
    spawn(_applyWindowMode(mode));
}

QCoro::Task<> DashboardController::_applyWindowedTitleBar() {
    WindowService &ws = WindowService::instance();
    if (NativeWindow::isWin10()) {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Hidden);
        ws.setShowCustomTitleBar(true);
    } else {
        co_await ws.wsSetTitleBarStyle(TitleBarStyle::Normal);
        NativeWindow::_applyTitleBarTheme();
    }
}

QCoro::Task<> DashboardController::_applyWindowMode(QString mode) {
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

void DashboardController::_startTrayBlink() {
    m_blinkTimer.stop();
    m_blinkPhase = false;
    m_blinkTimer.start(Timings::current().trayBlink);
}

void DashboardController::_stopTrayBlink() {
    m_blinkTimer.stop();
    m_blinkPhase = false;
    spawn(TrayService::instance().traySetIcon(TrayService::kIcon));
}

void DashboardController::onWindowEvent(WindowEvent event) {
    if (event == WindowEvent::Focus)
        onWindowFocus();
    else if (event == WindowEvent::Close)
        onWindowClose();
}

void DashboardController::onWindowFocus() {
    _stopTrayBlink();
}

void DashboardController::onWindowClose() {
    // The program stays in the tray; only the tray's "Exit" ends it.
    spawn(WindowService::instance().wsHide());
}

void DashboardController::onTrayIconMouseDown() {
    spawn(trayLeftClick());
}

QCoro::Task<> DashboardController::trayLeftClick() {
    QPointer<DashboardController> self(this);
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

void DashboardController::onTrayIconRightMouseDown() {
    spawn(TrayService::instance().trayPopUpContextMenu());
}

void DashboardController::onTrayMenuItemClick(const TrayMenuItem &item) {
    spawn(trayMenuChoice(item.key));
}

QCoro::Task<> DashboardController::trayMenuChoice(QString key) {
    WindowService &ws = WindowService::instance();
    if (key == u"show") {
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"grid") {
        co_await _setViewMode(QStringLiteral("grid"));
        co_await ws.wsShow();
        co_await ws.wsFocus();
    } else if (key == u"exit") {
        co_await ws.wsSetPreventClose(false);
        co_await ws.wsClose(); // with nothing to stop it, closing ends the program
    }
}

void DashboardController::_loadMyRoom() {
    const QString room = Preferences::instance().getString(PrefKeys::roomName);
    if (m_open && room != m_roomName) {
        m_roomName = room;
        Q_EMIT roomNameChanged();
    }
}

Room DashboardController::roomById(qint64 id) const {
    for (const Room &r : m_board.rooms)
        if (r.id == id)
            return r;
    return Room::noRoom();
}

void DashboardController::sendPage(int roomId, int typeId) {
    const Room room = roomById(roomId);
    for (const ButtonType &t : m_board.alertTypes)
        if (t.id == typeId && !room.isNoRoom())
            m_actions->_sendPage(room, t);
}

void DashboardController::acknowledgeRoom(int roomId) {
    if (const PageAlertPtr page = m_board.activePage(roomId))
        m_actions->_acknowledge(page);
}

void DashboardController::snoozeRoom(int roomId) {
    if (const PageAlertPtr page = m_board.activePage(roomId))
        m_actions->_snoozeAlert(roomById(roomId), page);
}

void DashboardController::setRoomStatus(int roomId, int statusIndex) {
    if (statusIndex >= 0 && statusIndex < int(RoomStatuses::all.size()))
        m_actions->_updateRoomStatus(roomById(roomId), RoomStatuses::all[statusIndex]);
}

void DashboardController::saveNote(int roomId, const QString &note) {
    // What the note dialog's Save sends: white space at both ends goes, so a blank field clears.
    m_actions->_saveRoomNote(roomById(roomId), note.trimmed());
}

void DashboardController::broadcast(int typeId) {
    for (const ButtonType &t : m_board.alertTypes)
        if (t.id == typeId)
            m_actions->_broadcastToAll(t);
}

QString DashboardController::tickerText() const {
    QList<PageAlertPtr> pages;
    for (const auto &[roomId, page] : m_board.activePages())
        pages << page;
    return BoardFormat::tickerText(pages);
}

QColor DashboardController::tickerColor() const {
    const auto &active = m_board.activePages();
    return active.isEmpty() ? QColor() : active.first().second->color;
}

void DashboardController::acknowledgeAll() {
    QList<PageAlertPtr> pages;
    for (const auto &[roomId, page] : m_board.activePages())
        pages << page;
    for (const PageAlertPtr &page : pages)
        m_actions->_acknowledge(page);
}

void DashboardController::snoozeFromToast() {
    const PageAlertPtr page = m_toasts->alertPage();
    const Room room = m_toasts->alertRoom();
    m_toasts->_dismissToast();
    if (page && m_actions)
        m_actions->_snoozeAlert(room, page);
}

void DashboardController::clearFromToast() {
    const PageAlertPtr page = m_toasts->alertPage();
    m_toasts->_dismissToast();
    if (page && m_actions)
        m_actions->_acknowledge(page);
}

void DashboardController::retryNow() {
    if (m_channel)
        m_channel->retryNow();
}

void DashboardController::changeServer() {
    if (m_channel)
        m_channel->dropLink();
    Q_EMIT leave();
}

void DashboardController::switchServer(const QString &typed) {
    const QString address = lowerCaseScheme(typed.trimmed());
    if (address.isEmpty() || address == m_serverUrl)
        return;
    Preferences::instance().setString(PrefKeys::serverUrl, address);
    Preferences::instance().sync();
    if (m_open)
        Q_EMIT openDashboard(address); // not probed: a wrong address shows as reconnecting
}

void DashboardController::switchUser() {
    spawn(signOut());
}

QCoro::Task<> DashboardController::signOut() {
    QPointer<DashboardController> self(this);
    const QString server = m_serverUrl;
    Preferences &prefs = Preferences::instance();
    for (const QString &key :
         {PrefKeys::username, PrefKeys::displayName, PrefKeys::userId, PrefKeys::roomId, PrefKeys::roomName})
        prefs.remove(key);
    prefs.sync();
    co_await SecretStore::instance().remove(PrefKeys::sessionToken);
    if (self && m_open)
        Q_EMIT openSignIn(server);
}
