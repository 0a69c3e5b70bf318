#include "board/DashboardController.h"

#include "chat/ChatNotifier.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "platform/NativeWindow.h"
#include "platform/ShellPort.h"
#include "session/SessionStore.h"
#include "ui/QmlTimeContext.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>

DashboardController::DashboardController(QObject *parent)
    : QObject(parent), m_rooms(std::make_unique<RoomListModel>(m_board, m_clock)),
      m_alertLog(std::make_unique<AlertLogModel>(m_board, m_clock)),
      m_summary(std::make_unique<BoardSummary>(m_board)), m_toasts(std::make_unique<AlertToasts>(m_time)),
      m_effects(std::make_unique<BoardEffects>(*m_toasts)) {
    // Back in the foreground with the link down: try again at once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A refused certificate waits for the user instead.
        if (state == Qt::ApplicationActive && m_open && m_channel && !m_channel->connected() &&
            linkNotice().isEmpty())
            m_channel->connectLink();
    });
    m_tick.setInterval(1000);
    // The board's one beat: the link's watchdog and the cards' waiting times.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_channel)
            m_channel->watchdogTick();
        m_rooms->tick();
    });
    connect(this, &DashboardController::boardChanged, m_summary.get(), &BoardSummary::refresh);
    // The docked window came forward for a page: the dock redraws.
    connect(&ShellPort::current(), &ShellPort::dockAlerted, this, [this] {
        if (m_open)
            Q_EMIT boardChanged();
    });
    connect(&ShellPort::current(), &ShellPort::viewModeChanged, this, &DashboardController::viewModeChanged);
}

DashboardController::~DashboardController() {
    // Does nothing after an explicit close(); otherwise the timer and the link stop while the
    // members they use still exist.
    close();
}

// The address is fixed while the board is open, because the channel and the actions were built
// with it in open(). A change then is ignored without a signal.
void DashboardController::setServerUrl(const QString &url) {
    if (url == m_serverUrl || m_open)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

QVariantList DashboardController::alertTypes() const {
    QVariantList out;
    for (const AlertType &t : m_board.alertTypes)
        out << QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("label"), t.label},
                           {QStringLiteral("color"), t.color}};
    return out;
}

ViewMode DashboardController::viewMode() {
    return ShellPort::current().viewMode();
}

void DashboardController::open() {
    if (m_open)
        return;
    m_open = true;
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    m_channel = std::make_unique<LiveChannel>(m_serverUrl, m_board, m_time);
    m_effects->follow(*m_channel);
    m_channel->setJitterSeed(QRandomGenerator::global()->generate64() >> 1);
    m_actions = std::make_unique<BoardActions>(m_serverUrl, m_board, m_time);
    m_effects->follow(*m_actions);
    const auto redraw = [this] {
        m_rooms->refresh();
        m_alertLog->refresh();
        Q_EMIT boardChanged();
    };
    connect(m_channel.get(), &LiveChannel::boardChanged, this, redraw);
    connect(m_channel.get(), &LiveChannel::chatEvent, &m_chatEvents, &ChatEventStream::publish);
    // The chat's own sign-in renewed the session: this PC registers again with it.
    connect(&m_chatEvents, &ChatEventStream::signedIn, m_channel.get(), &LiveChannel::registerAgain);
    // A reply typed into a desktop notification goes back over the live link into the conversation
    // it came from.
    connect(&ChatNotifier::current(), &ChatNotifier::replied, m_channel.get(),
            [this](const ChatReplyTarget &replyTo, const QString &reply) {
                if (m_channel && !reply.trimmed().isEmpty())
                    m_channel->sendChatMessage(reply.trimmed(), replyTo);
            });
    connect(&ChatNotifier::current(), &ChatNotifier::openChatRequested, m_channel.get(),
            [this](const ChatReplyTarget &, const QString &sender) {
                ShellPort::current().raiseWindow();
                Q_EMIT openChatRequested(sender);
            });
    connect(m_actions.get(), &BoardActions::boardChanged, this, redraw);
    connect(m_actions.get(), &BoardActions::snack, this, &DashboardController::snack);
    connect(m_actions.get(), &BoardActions::requestFinished, this, &DashboardController::actionFinished);
    connect(m_channel.get(), &LiveChannel::connectedChanged, this, &DashboardController::connectionChanged);
    // A session the server no longer takes brings no page ever again: back to sign-in at once.
    connect(m_channel.get(), &LiveChannel::sessionEnded, this, [this] {
        if (m_open)
            spawn(signOut());
    });
    connect(m_channel.get(), &LiveChannel::reconnectAttemptsChanged, this,
            &DashboardController::connectionChanged);
    // A certificate not trusted for this server, met by the link or by any request: the link stays
    // down and the board says so until the certificate is reviewed.
    connect(m_channel.get(), &LiveChannel::certificateRefused, this,
            [this](const CertificateRefusal &refusal) { noteRefusal(refusal); });
    connect(&ServerTrust::instance(), &ServerTrust::refused, this, [this](const CertificateRefusal &refusal) {
        if (refusal.origin == ServerTrust::originOf(QUrl(m_serverUrl)))
            noteRefusal(refusal);
    });
    // A plain link that fails may be talking to a server that answers only over HTTPS (one that
    // was updated, say): every new attempt would carry the session in clear, so the server is asked.
    connect(m_channel.get(), &LiveChannel::linkDown, this, [this] {
        if (m_serverUrl.startsWith(QLatin1String("http://")) && !m_checkingHttps && m_httpsUrl.isEmpty())
            spawn(checkHttpsOnly());
    });
    connect(m_channel.get(), &LiveChannel::updateOfferChanged, this,
            [this] { Q_EMIT updateOffered(QString::fromUtf8(m_channel->updateOffer())); });
    m_tick.start();
    ShellPort::current().dashboardOpened();
    spawn(loadPrefs());
    loadSignedIn();
}

void DashboardController::setViewMode(ViewMode mode) {
    if (!m_open)
        return;
    spawn(ShellPort::current().setViewMode(mode));
}

// Makes the first connect. If the session token is still being read, the channel remembers the
// wish and connects when the read is done.
void DashboardController::firstFrameDrawn() {
    if (!m_open || !m_channel)
        return;
    NativeWindow::captureForegroundWindowOnce();
    NativeWindow::applyTitleBarTheme();
    ShellPort::current().startTrayBlink();
    m_channel->connectLink();
}

void DashboardController::close() {
    if (!m_open)
        return;
    // Cleared before the teardown, so handlers that test m_open ignore whatever the steps below
    // set off, and a second close() returns early.
    m_open = false;
    m_tick.stop();
    ShellPort::current().dashboardClosed();
    m_toasts->close();
    m_board.cancelAllSnoozeTimers();
    m_board.snoozeTimes.clear();
    // Closed but not deleted: connected() and reconnectAttempts() go on asking this object until
    // the next open().
    if (m_channel)
        m_channel->close();
}

QCoro::Task<> DashboardController::loadPrefs() {
    m_deviceId = SessionStore::loadOrCreateDeviceId();
    m_channel->setDeviceId(m_deviceId);
    Q_EMIT deviceIdChanged();
    co_return;
}

// Sends a change signal just for a value that differs, after storing it, so QML reads the new one.
// With nothing stored, the user counts as no administrator.
void DashboardController::loadSignedIn() {
    const QString room = Preferences::instance().getString(PrefKeys::roomName);
    const bool isAdmin = Preferences::instance().getBool(PrefKeys::isAdmin, false);
    if (!m_open)
        return;
    if (room != m_roomName) {
        m_roomName = room;
        Q_EMIT roomNameChanged();
    }
    if (isAdmin != m_isAdmin) {
        m_isAdmin = isAdmin;
        Q_EMIT isAdminChanged();
    }
}

// Returns a copy, or Room::noRoom() for an unknown id, so callers test isNoRoom() instead of a
// pointer.
Room DashboardController::roomById(qint64 id) const {
    for (const Room &r : m_board.rooms)
        if (r.id == id)
            return r;
    return Room::noRoom();
}

// An unknown room or alert type sends nothing: the type must be on the board and the room must be
// a real one.
void DashboardController::sendPage(int roomId, int typeId) {
    const Room room = roomById(roomId);
    for (const AlertType &t : m_board.alertTypes)
        if (t.id == typeId && !room.isNoRoom())
            m_actions->sendPage(room, t);
}

// A room without an active page gives a null pointer here, and the tap then does nothing.
void DashboardController::acknowledgeRoom(int roomId) {
    if (const PageAlertPtr page = m_board.activePage(roomId))
        m_actions->acknowledge(page);
}

void DashboardController::snoozeRoom(int roomId) {
    if (const PageAlertPtr page = m_board.activePage(roomId))
        m_actions->snoozeAlert(roomById(roomId), page);
}

void DashboardController::respondToRoom(int roomId) {
    if (const PageAlertPtr page = m_board.activePage(roomId); page && m_actions)
        m_actions->respond(page);
}

void DashboardController::setRoomStatus(int roomId, int statusIndex) {
    // The index comes from QML and is checked against the list: with n statuses, 0 to n - 1 pass,
    // while -1 and n are ignored.
    if (statusIndex >= 0 && statusIndex < int(RoomStatuses::all.size()))
        m_actions->updateRoomStatus(roomById(roomId), RoomStatuses::all[statusIndex]);
}

void DashboardController::saveNote(int roomId, const QString &note) {
    // What the note dialog's Save sends: white space at both ends goes, so a blank field clears.
    m_actions->saveRoomNote(roomById(roomId), note.trimmed());
}

void DashboardController::broadcast(int typeId) {
    for (const AlertType &t : m_board.alertTypes)
        if (t.id == typeId)
            m_actions->broadcastToAll(t);
}

void DashboardController::openFromDock() {
    if (m_open)
        ShellPort::current().openFromDock();
}

void DashboardController::startDockDrag() {
    if (m_open)
        ShellPort::current().startDockDrag();
}

QString DashboardController::connectingText() const {
    if (m_refusal)
        return QStringLiteral("Not connected: the server's certificate is not trusted");
    if (!m_httpsUrl.isEmpty())
        return QStringLiteral("Not connected: this server only answers over HTTPS");
    return QStringLiteral("Connecting…  (attempt %1)").arg(reconnectAttempts());
}

void DashboardController::acknowledgeAll() {
    // A copy: each acknowledgement may change the board while this runs.
    for (const PageAlertPtr &page : m_summary->activePageList())
        m_actions->acknowledge(page);
}

// Page and room are taken before the toast is dismissed, so the action doesn't depend on what the
// toast still holds afterwards. Without a page the toast still goes, but no action follows. The
// two methods below keep the same order.
void DashboardController::snoozeFromToast() {
    const PageAlertPtr page = m_toasts->alertPage();
    const Room room = m_toasts->alertRoom();
    m_toasts->dismissToast();
    if (page && m_actions)
        m_actions->snoozeAlert(room, page);
}

void DashboardController::clearFromToast() {
    const PageAlertPtr page = m_toasts->alertPage();
    m_toasts->dismissToast();
    if (page && m_actions)
        m_actions->acknowledge(page);
}

void DashboardController::respondFromToast() {
    const PageAlertPtr page = m_toasts->alertPage();
    m_toasts->dismissToast();
    if (page && m_actions)
        m_actions->respond(page);
}

void DashboardController::noteRefusal(const std::optional<CertificateRefusal> &refusal) {
    if (!m_open || refusal == m_refusal)
        return;
    m_refusal = refusal;
    if (!refusal)
        m_trust.withdraw();
    Q_EMIT connectionChanged();
}

QString DashboardController::linkNotice() const {
    if (m_refusal)
        return m_refusal->text();
    return m_httpsUrl.isEmpty() ? QString() : PagingApi::httpsOnlyText(m_httpsUrl);
}

QString DashboardController::linkNoticeAction() const {
    if (m_refusal)
        return ServerTrustPrompt::canAsk(*m_refusal) ? QStringLiteral("Review Certificate") : QString();
    return m_httpsUrl.isEmpty() ? QString() : QStringLiteral("Switch to HTTPS");
}

QCoro::Task<> DashboardController::checkHttpsOnly() {
    QPointer<DashboardController> self(this);
    m_checkingHttps = true;
    const HttpResponse answer = co_await PagingApi(m_serverUrl, m_time.timings).probe();
    if (!self)
        co_return;
    m_checkingHttps = false;
    if (!m_open || answer.httpsUrl.isEmpty())
        co_return;
    m_httpsUrl = answer.httpsUrl;
    if (m_channel)
        m_channel->close(); // no further attempt: the address to use is offered instead
    Q_EMIT connectionChanged();
}

void DashboardController::retryNow() {
    if (!m_httpsUrl.isEmpty())
        return;                // this plain address will not be served
    noteRefusal(std::nullopt); // asked again: what the server presents now decides
    if (m_channel)
        m_channel->retryNow();
}

void DashboardController::takeLinkNoticeAction() {
    if (!m_open)
        return;
    if (!m_httpsUrl.isEmpty()) {
        switchServer(m_httpsUrl);
        return;
    }
    if (m_refusal && ServerTrustPrompt::canAsk(*m_refusal) && !m_trust.isOpen())
        spawn(_reviewCertificate());
}

QCoro::Task<> DashboardController::_reviewCertificate() {
    QPointer<DashboardController> self(this);
    const bool trusted = co_await m_trust.ask(*m_refusal, QString());
    if (!self || !trusted || !m_open)
        co_return;
    retryNow();
}

// The link is dropped before leave() is emitted, so its listeners find it already down. Without a
// channel the signal still goes out.
void DashboardController::changeServer() {
    if (m_channel)
        m_channel->dropLink();
    Q_EMIT leave();
}

// An empty result means there is nothing to switch to, and the stored address stays. Otherwise the
// address is stored first, so it is in place when openDashboard is handled; on a closed board it
// is stored without the signal.
void DashboardController::switchServer(const QString &typed) {
    const QString address = SessionStore::switchServerAddress(typed, m_serverUrl);
    if (address.isEmpty())
        return;
    SessionStore::storeServerAddress(address);
    if (m_open)
        Q_EMIT openDashboard(address); // not probed: a wrong address shows as reconnecting
}

void DashboardController::switchUser() {
    spawn(signOut());
}

QCoro::Task<> DashboardController::signOut() {
    QPointer<DashboardController> self(this);
    // Copied into the coroutine, since the controller may be gone once the sign-out returns.
    const QString server = m_serverUrl;
    co_await SessionStore::signOut();
    // self is tested first because m_open belongs to the controller. A dashboard closed during the
    // wait asks for no sign-in screen.
    if (self && m_open)
        Q_EMIT openSignIn(server);
}
