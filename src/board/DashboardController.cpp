#include "DashboardController.h"

#include "app/Spawn.h"
#include "platform/NativeWindow.h"
#include "platform/WindowService.h"
#include "services/AudioService.h"
#include "services/Preferences.h"
#include "services/SecretStore.h"
#include "services/Speech.h"
#include "session/SignInController.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>
#include <QVariantMap>

namespace {
const QString kDeviceIdKey = QStringLiteral("device_id");
const QString kViewModeKey = QStringLiteral("view_mode");

/// The dashboard's own answers to the live channel: the window, the alert player, speech. Toasts,
/// the dock and the tray come with their views.
struct ShellHooks : DashboardHooks {
    void raiseWindow() override {
        spawn(WindowService::instance().wsShow());
        spawn(WindowService::instance().wsFocus());
    }
    void playAlertThenSpeak(const QString &type, std::function<void()> speak) override {
        AudioService::instance().playAlertThenSpeak(type, std::move(speak));
    }
    void _speakPage(const QString &room, const QString &type) override { spawn(::_speakPage(room, type)); }
};
} // namespace

DashboardController::DashboardController(QObject *parent)
    : QObject(parent), m_hooks(std::make_unique<ShellHooks>()),
      m_rooms(std::make_unique<RoomListModel>(m_board)) {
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
    QString id = prefs.getString(kDeviceIdKey);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces); // version 4, lower case
        prefs.setString(kDeviceIdKey, id);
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
        Q_EMIT boardChanged();
    };
    connect(m_channel.get(), &LiveChannel::boardChanged, this, redraw);
    connect(m_actions.get(), &BoardActions::boardChanged, this, redraw);
    connect(m_actions.get(), &BoardActions::snack, this, &DashboardController::snack);
    connect(m_channel.get(), &LiveChannel::connectedChanged, this, &DashboardController::connectionChanged);
    connect(m_channel.get(), &LiveChannel::reconnectAttemptsChanged, this,
            &DashboardController::connectionChanged);
    m_tick.start();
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
    const QString stored = Preferences::instance().getString(kViewModeKey, QStringLiteral("grid"));
    const QString mode = (stored == u"floating" || stored == u"sidebar") ? stored : QStringLiteral("grid");
    if (self && m_open && mode != m_viewMode) {
        m_viewMode = mode;
        Q_EMIT viewModeChanged();
    }
    co_return;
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
    m_actions->_saveRoomNote(roomById(roomId), note);
}

void DashboardController::broadcast(int typeId) {
    for (const ButtonType &t : m_board.alertTypes)
        if (t.id == typeId)
            m_actions->_broadcastToAll(t);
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
    const QString address = typed.trimmed();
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
