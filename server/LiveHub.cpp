#include "LiveHub.h"

#include "PagingServer.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace mendora::server {

namespace {
constexpr qint64 kMaxQueuedBytes = 8 * 1024 * 1024; // a client this far behind is dropped
constexpr int kMaxTextField = 200;
constexpr int kMaxChat = 2000;
const QString kNoDevice = QStringLiteral("unknown"); // what a client without a device id sends
} // namespace

struct LiveHub::Connection {
    std::unique_ptr<QWebSocket> socket;
    quint64 serial = 0;
    QString peer;
    bool registered = false; // its REGISTER was taken; signed in too when userId > 0
    QString deviceId;
    QString deviceName;
    qint64 userId = 0; // the signed-in user, from the handshake's session or a REGISTER's
    QString userName;
    QString displayName;
    QString handshakeToken; // the session the handshake carried, used when REGISTER names none
    bool legacy = false;    // an older client let in without a session
    bool initSent = false;
    std::unique_ptr<QTimer> signInDeadline; // runs while the link has not signed in
    qint64 connectedAt = 0;
    qint64 windowStart = 0;
    int framesInWindow = 0;
    bool closing = false;
    [[nodiscard]] bool signedIn() const { return registered && userId > 0; }
    /// Board and chat events go only to links of signed-in staff (or, when let in, older clients).
    [[nodiscard]] bool receivesEvents() const { return userId > 0 || legacy; }
    void setUser(const User &user) {
        userId = user.id;
        userName = user.username;
        displayName = user.displayName;
    }
    void forget() {
        registered = false;
        userId = 0;
        userName.clear();
        displayName.clear();
    }
};

LiveHub::LiveHub(PagingServer &server) : QObject(&server), m_server(server) {
    m_pingTimer = new QTimer(this);
    connect(m_pingTimer, &QTimer::timeout, this, &LiveHub::ping);
    setPingInterval(server.options().pingInterval);
}

LiveHub::~LiveHub() {
    closeAll();
}

void LiveHub::setPingInterval(std::chrono::milliseconds interval) {
    m_pingTimer->start(std::max(interval, std::chrono::milliseconds(5)));
}

void LiveHub::accept(std::unique_ptr<QWebSocket> socket) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return; // gone during the handshake
    auto conn = std::make_unique<Connection>();
    Connection *c = conn.get();
    c->serial = m_nextSerial++;
    c->peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    c->connectedAt = m_server.now();
    const int cap = m_server.options().maxWsMessageBytes;
    socket->setMaxAllowedIncomingMessageSize(quint64(cap));
    socket->setMaxAllowedIncomingFrameSize(quint64(cap));
    c->socket = std::move(socket);
    QWebSocket *ws = c->socket.get();
    connect(ws, &QWebSocket::textMessageReceived, this, [this, c](const QString &text) { onText(c, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [c](const QByteArray &) {
        qCInfo(lcServer).noquote() << "WS" << c->peer << "binary frame ignored";
    });
    connect(ws, &QWebSocket::disconnected, this, [this, c] { onClosed(c); });
    m_connections.push_back(std::move(conn));
    qCInfo(lcServer).noquote() << "WS" << c->peer << "connected (" << m_connections.size() << "open )";

    // The handshake may carry the session; without one the link hears nothing until it signs in.
    const QString token = QString::fromLatin1(ws->request().rawHeader("X-MD-Session")).trimmed();
    if (const auto user = m_server.userForToken(token)) {
        c->handshakeToken = token;
        c->setUser(*user);
    } else {
        c->legacy = m_server.options().allowUnauthenticatedChanges && token.isEmpty();
    }
    if (c->receivesEvents())
        sendInit(c);
    else
        awaitSignIn(c);
}

void LiveHub::sendInit(Connection *c) {
    c->signInDeadline.reset();
    c->initSent = true;
    // INIT first, then the snoozes that are running, so a fresh board shows their countdowns too.
    try {
        sendTo(c, dumpText(m_server.initEvent()));
        for (const Json &snooze : m_server.snoozeEvents())
            sendTo(c, dumpText(snooze));
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "WS" << c->peer << "cannot send INIT:" << e.what();
        c->closing = true;
        QMetaObject::invokeMethod(c->socket.get(), &QWebSocket::abort,
                                  Qt::QueuedConnection); // it will reconnect
    }
}

void LiveHub::awaitSignIn(Connection *c) {
    if (c->signInDeadline)
        return;
    const auto grace = m_server.options().unsignedLinkGrace;
    c->signInDeadline = std::make_unique<QTimer>();
    c->signInDeadline->setSingleShot(true);
    const quint64 serial = c->serial;
    connect(c->signInDeadline.get(), &QTimer::timeout, this, [this, c, serial, grace] {
        if (c->serial == serial && !c->receivesEvents())
            closeUnsigned(c, QStringLiteral("Sign in first: no valid session within %1 s")
                                 .arg(std::max<qint64>(1, grace.count() / 1000)));
    });
    c->signInDeadline->start(grace);
}

void LiveHub::closeUnsigned(Connection *c, const QString &reason) {
    if (c->closing)
        return;
    qCInfo(lcServer).noquote() << "WS" << c->peer << "closed:" << reason;
    c->closing = true;
    if (c->signInDeadline)
        c->signInDeadline->stop(); // not deleted: this may run inside its own timeout
    // Queued: we may be in the middle of a fan-out over the connection list. The code tells the
    // client that only a new sign-in helps.
    QMetaObject::invokeMethod(
        c->socket.get(),
        [socket = c->socket.get(), reason] {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        },
        Qt::QueuedConnection);
}

void LiveHub::sendTo(Connection *conn, const QString &text) {
    if (conn->closing)
        return;
    if (conn->socket->bytesToWrite() > kMaxQueuedBytes) {
        qCWarning(lcServer).noquote() << "WS" << conn->peer << "is not reading; dropping the connection";
        conn->closing = true;
        // Queued: we may be in the middle of a fan-out over the connection list.
        QMetaObject::invokeMethod(conn->socket.get(), &QWebSocket::abort, Qt::QueuedConnection);
        return;
    }
    conn->socket->sendTextMessage(text);
}

void LiveHub::broadcast(const Json &event) {
    const QString text = dumpText(event);
    for (const auto &conn : m_connections)
        if (conn->receivesEvents())
            sendTo(conn.get(), text);
}

void LiveHub::sendToUsers(const Json &event, qint64 userA, qint64 userB) {
    const QString text = dumpText(event);
    for (const auto &conn : m_connections)
        if (conn->userId > 0 && (conn->userId == userA || conn->userId == userB))
            sendTo(conn.get(), text);
}

void LiveHub::endSessions(qint64 userId) {
    bool changed = false;
    for (const auto &conn : m_connections)
        if (conn->userId == userId) {
            conn->forget();
            conn->handshakeToken.clear();
            if (!conn->receivesEvents())
                closeUnsigned(conn.get(), QStringLiteral("Signed out: the session has ended"));
            changed = true;
        }
    if (changed)
        announceDevices();
}

void LiveHub::releaseDevice(const QString &deviceId) {
    bool changed = false;
    for (const auto &conn : m_connections)
        if (conn->registered && conn->deviceId == deviceId) {
            conn->registered = false; // it registers again; its session stays
            changed = true;
        }
    if (changed)
        announceDevices();
}

void LiveHub::renameUser(qint64 userId, const QString &displayName) {
    for (const auto &conn : m_connections)
        if (conn->userId == userId)
            conn->displayName = displayName;
}

void LiveHub::ping() {
    if (m_connections.empty())
        return;
    broadcast(Json{{"event", "PING"}, {"ts", str(isoTime(m_server.now()))}});
}

void LiveHub::sendError(Connection *conn, const QString &detail) {
    sendTo(conn, dumpText(Json{{"event", "ERROR"}, {"detail", str(detail)}}));
}

void LiveHub::sendRegisterError(Connection *conn, const QString &detail) {
    // "about" tells the client which of its frames was refused (an added key).
    sendTo(conn, dumpText(Json{{"event", "ERROR"}, {"about", "REGISTER"}, {"detail", str(detail)}}));
}

void LiveHub::dropOthersOnDevice(Connection *taker, const QString &deviceId, const User &user) {
    const QString reason = QStringLiteral("Signed out: %1 signed in on this PC")
                               .arg(user.displayName.isEmpty() ? user.username : user.displayName);
    for (const auto &conn : m_connections) {
        if (conn.get() == taker || !conn->registered || conn->deviceId != deviceId || conn->userId == user.id)
            continue;
        qCInfo(lcServer).noquote() << "WS" << conn->peer << "device" << deviceId << "taken by"
                                   << user.username;
        sendError(conn.get(), reason);
        conn->forget();
        conn->handshakeToken.clear();
        closeUnsigned(conn.get(), reason);
    }
}

void LiveHub::onText(Connection *conn, const QString &text) {
    try {
        handleText(conn, text);
    } catch (const std::exception &e) { // a bad frame or a store failure must not end the server
        qCWarning(lcServer).noquote() << "WS" << conn->peer << "frame failed:" << e.what();
    }
}

void LiveHub::handleText(Connection *conn, const QString &text) {
    // Flood guard: frames beyond the budget of the current second are dropped unread.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (nowMs - conn->windowStart >= 1000) {
        conn->windowStart = nowMs;
        conn->framesInWindow = 0;
    }
    if (++conn->framesInWindow > m_server.options().wsFramesPerSecond) {
        if (conn->framesInWindow == m_server.options().wsFramesPerSecond + 1)
            qCWarning(lcServer).noquote() << "WS" << conn->peer << "sends too fast; dropping frames";
        return;
    }

    const QByteArray bytes = text.toUtf8();
    const Json frame = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (frame.is_discarded() || !frame.is_object()) {
        qCInfo(lcServer).noquote() << "WS" << conn->peer << "malformed frame ignored";
        return;
    }
    const auto ev = frame.find("event");
    const QString event = ev != frame.end() && ev->is_string() ? qstr(ev->get<std::string>()) : QString();
    if (event == QLatin1String("PONG")) {
        qCInfo(lcServer).noquote() << "WS" << conn->peer << "PONG";
    } else if (event == QLatin1String("REGISTER")) {
        onRegister(conn, frame);
    } else if (event == QLatin1String("CHAT_MESSAGE")) {
        onChatMessage(conn, frame);
    } else {
        qCInfo(lcServer).noquote() << "WS" << conn->peer << "unknown event ignored:" << event.left(40);
    }
}

namespace {
QString textField(const Json &frame, const char *key) {
    const auto it = frame.find(key);
    if (it == frame.end() || !it->is_string())
        return {};
    return qstr(it->get<std::string>()).trimmed().left(kMaxTextField);
}
} // namespace

void LiveHub::onRegister(Connection *conn, const Json &frame) {
    const bool wasListed = conn->registered;
    conn->registered = false;
    QString deviceId = textField(frame, "device_id");
    if (deviceId.isEmpty())
        deviceId = kNoDevice;
    // The user is taken only from a valid session token; a bare user id proves nothing. A token that
    // is sent decides; without one the handshake's session does.
    const QString token = textField(frame, "token");
    const std::optional<User> user = m_server.userForToken(token.isEmpty() ? conn->handshakeToken : token);
    if (!user) {
        conn->forget();
        if (!conn->legacy) {
            qCInfo(lcServer).noquote() << "WS" << conn->peer << "REGISTER without a valid session refused";
            sendRegisterError(conn,
                              QStringLiteral("Sign in first: the session is missing, expired or unknown."));
            awaitSignIn(conn);
            if (wasListed)
                announceDevices();
            return;
        }
    } else {
        conn->setUser(*user);
        if (!conn->initSent)
            sendInit(conn); // signed in by this REGISTER: now it gets the board, whatever its device
    }
    // A shared PC's device id follows whoever signed in on it last: a valid session's REGISTER takes
    // it, and the previous user's links for it are told and dropped, so nothing meant for them lands
    // on a PC they have left. A link without a session cannot take a device someone holds.
    if (deviceId != kNoDevice) {
        if (user) {
            m_server.store().assignDevice(deviceId, user->id, m_server.now());
            dropOthersOnDevice(conn, deviceId, *user);
        } else if (m_server.store().deviceOwner(deviceId)) {
            qCWarning(lcServer).noquote() << "WS" << conn->peer << "REGISTER of device" << deviceId
                                          << "without a session refused: the device belongs to a user";
            sendRegisterError(conn, QStringLiteral("This device is registered to another user."));
            if (wasListed)
                announceDevices();
            return;
        }
    }
    conn->registered = true;
    conn->deviceId = deviceId;
    conn->deviceName = textField(frame, "device_name");
    qCInfo(lcServer).noquote() << "WS" << conn->peer << "REGISTER device" << conn->deviceId
                               << (conn->userId > 0 ? QStringLiteral("user %1").arg(conn->userName)
                                                    : QStringLiteral("without a signed-in user"));
    announceDevices();
}

void LiveHub::onChatMessage(Connection *conn, const Json &frame) {
    const auto contentIt = frame.find("content");
    const QString content = contentIt != frame.end() && contentIt->is_string()
                                ? qstr(contentIt->get<std::string>()).trimmed()
                                : QString();
    const QString to = textField(frame, "to_device_id");
    qCInfo(lcServer).noquote() << "WS" << conn->peer << "CHAT_MESSAGE to"
                               << (to.isEmpty() ? QStringLiteral("staff chat") : to);
    if (conn->userId <= 0) {
        sendError(conn, QStringLiteral("Sign in before sending messages."));
        return;
    }
    if (content.isEmpty() || content.toUcs4().size() > kMaxChat) { // code points, as people count
        sendError(conn, QStringLiteral("A message needs 1 to %1 characters.").arg(kMaxChat));
        return;
    }
    if (to.isEmpty()) {
        // A reply to a staff-chat toast names no device: it goes to the staff chat, to the colleague it
        // names or else to everyone.
        qint64 recipient = 0;
        if (const auto it = frame.find("recipient_user_id"); it != frame.end() && !it->is_null()) {
            if (!it->is_number_integer() || it->get<qint64>() < 0) {
                sendError(conn,
                          QStringLiteral("\"recipient_user_id\" must be a user id, or 0 for everyone."));
                return;
            }
            recipient = it->get<qint64>();
            if (recipient > 0 && !m_server.store().user(recipient)) {
                sendError(conn, QStringLiteral("Unknown user %1.").arg(recipient));
                return;
            }
        }
        if (const auto user = m_server.store().user(conn->userId))
            m_server.postChat(*user, content, recipient);
        return;
    }
    const Json out{{"event", "CHAT_MESSAGE"},
                   {"from_device_id", str(conn->deviceId)},
                   {"from_name", str(conn->displayName.isEmpty() ? conn->userName : conn->displayName)},
                   {"from_user_id", conn->userId},
                   {"to_device_id", str(to)},
                   {"content", str(content)},
                   {"ts", str(isoTime(m_server.now()))}};
    const QString text = dumpText(out);
    int delivered = 0;
    // Only a signed-in registration holds its device id; an unsigned one may be anyone.
    for (const auto &other : m_connections)
        if (other->signedIn() && other->deviceId == to && to != kNoDevice) {
            sendTo(other.get(), text);
            ++delivered;
        }
    if (delivered == 0)
        sendError(conn, QStringLiteral("That device is not connected."));
}

void LiveHub::onClosed(Connection *conn) {
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [conn](const auto &c) { return c.get() == conn; });
    if (it == m_connections.end())
        return;
    const bool wasRegistered = conn->registered;
    qCInfo(lcServer).noquote() << "WS" << conn->peer << "closed";
    std::unique_ptr<Connection> owned = std::move(*it);
    m_connections.erase(it);
    owned->socket->disconnect(this);
    owned->socket.release()->deleteLater(); // we may be inside one of its signals
    if (wasRegistered)
        announceDevices();
}

Json LiveHub::devices() const {
    Json list = Json::array();
    QStringList seen;
    // Newest first, signed-in registrations before unsigned ones of the same id.
    for (const bool signedIn : {true, false})
        for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
            const Connection &c = **it;
            if (!c.registered || c.signedIn() != signedIn || seen.contains(c.deviceId))
                continue;
            seen.append(c.deviceId);
            list.push_back(Json{{"device_id", str(c.deviceId)},
                                {"device_name", str(c.deviceName)},
                                {"user_id", c.userId > 0 ? Json(c.userId) : Json(nullptr)},
                                {"user_name", str(c.userName)},
                                {"display_name", str(c.displayName)},
                                {"connected_at", str(isoTime(c.connectedAt))}});
        }
    return list;
}

void LiveHub::announceDevices() {
    // Who is connected, and with which device id, is for colleagues only.
    const QString text = dumpText(Json{{"event", "DEVICES_UPDATE"}, {"devices", devices()}});
    for (const auto &conn : m_connections)
        if (conn->signedIn())
            sendTo(conn.get(), text);
}

void LiveHub::closeAll() {
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto &c : connections) {
        c->socket->disconnect(this);
        c->socket->abort();
    }
}

} // namespace mendora::server
