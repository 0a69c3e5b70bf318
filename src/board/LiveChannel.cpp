#include "board/LiveChannel.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Spawn.h"
#include "core/ThrowTrace.h"
#include "net/HttpClient.h"

#include <QCoroTimer>
#include <QDebug>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QWebSocket>

namespace {
PageAlertPtr makePage(qint64 pageId, const QString &room, const QString &type, const QColor &color,
                      const QDateTime &timestamp) {
    auto page = std::make_shared<PageAlert>();
    page->pageId = pageId;
    page->room = room;
    page->type = type;
    page->color = color;
    page->timestamp = timestamp;
    return page;
}

QDateTime timeOrNow(const QString &text, const Clock &clock) {
    return dateTimeFromWire(text).value_or(clock.now());
}

/// A list under key; absent or null is empty, anything else but a list is a WireError.
const Json &optionalList(const Json &message, const char *key) {
    static const Json empty = Json::array();
    const auto it = message.find(key);
    if (it == message.end() || it->is_null())
        return empty;
    return Strict::list(*it, key);
}
} // namespace

LiveChannel::LiveChannel(QString baseUrl, BoardState &board, DashboardHooks &hooks, const Clock &clock,
                         QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_board(board), m_hooks(hooks), m_clock(clock) {
    m_reconnectTimer.setSingleShot(true);
    m_connectTimeout.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_open)
            _connect();
    });
}

LiveChannel::~LiveChannel() {
    close();
}

QString LiveChannel::_httpUrl(const QString &baseUrl) {
    return baseUrl;
}

QString LiveChannel::_wsUrl(const QString &baseUrl) {
    QString url = baseUrl;
    if (url.startsWith(QLatin1String("http")))
        url.replace(0, 4, QStringLiteral("ws"));
    return url + QStringLiteral("/ws");
}

std::chrono::milliseconds LiveChannel::reconnectDelay(int attempts, quint64 jitterSeed,
                                                      const Timings &timings) {
    const std::chrono::milliseconds base = attempts <= 2   ? timings.reconnectShort
                                           : attempts <= 7 ? timings.reconnectMedium
                                                           : timings.reconnectLong;
    const quint64 b = quint64(base.count());
    return base + std::chrono::milliseconds(jitterSeed % (b / 2 + 1));
}

void LiveChannel::setConnected(bool connected) {
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged();
}

void LiveChannel::setAttempts(int attempts) {
    if (attempts == m_reconnectAttempts)
        return;
    m_reconnectAttempts = attempts;
    Q_EMIT reconnectAttemptsChanged();
}

void LiveChannel::endSubscription() {
    if (m_socket)
        m_socket->disconnect(this);
}

void LiveChannel::_connect() {
    m_reconnectTimer.stop();
    m_connectTimeout.stop();
    const int generation = ++m_generation;

    endSubscription();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Like HTTP: straight to the practice server, whatever proxy the desktop has set.
    socket->setProxy(QNetworkProxy::NoProxy);
    m_socket = socket;
    m_connectTimeout.disconnect();
    connect(&m_connectTimeout, &QTimer::timeout, this, [this, generation] {
        if (generation != m_generation || !m_open || m_connected)
            return;
        endSubscription();
        if (m_socket)
            m_socket->abort();
        _scheduleReconnect();
    });
    const auto onFrame = [this, generation](const QString &frame) {
        if (generation != m_generation)
            return;
        m_connectTimeout.stop();
        if (m_open && !m_connected) {
            setConnected(true);
            setAttempts(0);
            m_hooks._stopTrayBlink();
        }
        _onMessage(frame);
    };
    connect(socket, &QWebSocket::textMessageReceived, this, onFrame);
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [onFrame](const QByteArray &frame) { onFrame(QString::fromUtf8(frame)); });
    const auto onEnd = [this, generation, socket] {
        if (generation != m_generation)
            return;
        socket->disconnect(this); // the subscription ends at the first error
        m_connectTimeout.stop();
        _scheduleReconnect();
    };
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            onEnd); // errorOccurred from 6.5 on
    connect(socket, &QWebSocket::disconnected, this, onEnd);

    m_connectTimeout.start(Timings::current().connectTimeout);
    const QUrl url(_wsUrl(m_baseUrl));
    if (!url.isValid() || (url.scheme() != u"ws" && url.scheme() != u"wss")) {
        if (generation == m_generation) {
            socket->disconnect(this);
            m_connectTimeout.stop();
            _scheduleReconnect();
        }
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpClient::userAgent());
    socket->open(request);
}

void LiveChannel::_scheduleReconnect() {
    if (!m_open)
        return;
    setConnected(false);
    m_hooks._startTrayBlink();
    m_reconnectTimer.stop();
    m_connectTimeout.stop();
    const auto delay = reconnectDelay(m_reconnectAttempts, m_jitterSeed, Timings::current());
    setAttempts(m_reconnectAttempts + 1);
    m_reconnectTimer.start(delay);
}

void LiveChannel::watchdogTick() {
    if (!m_connected || !m_lastMessageAt)
        return;
    if (m_lastMessageAt->secsTo(m_clock.now()) > Timings::current().watchdogSilence.count()) {
        m_lastMessageAt.reset();
        _scheduleReconnect();
    }
}

void LiveChannel::retryNow() {
    setAttempts(0);
    _connect();
}

void LiveChannel::dropLink() {
    endSubscription();
    if (m_socket)
        m_socket->abort();
    setConnected(false);
}

void LiveChannel::close() {
    m_open = false;
    m_reconnectTimer.stop();
    m_connectTimeout.stop();
    ++m_generation; // whatever arrives from now on belongs to no current attempt
    endSubscription();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
}

void LiveChannel::send(const Json &message) {
    const QByteArray text = QByteArray::fromStdString(message.dump());
    // A write to a closed link fails and is ignored.
    if (m_socket && m_socket->isValid())
        m_socket->sendTextMessage(QString::fromUtf8(text));
    Q_EMIT frameSent(text);
}

void LiveChannel::sendChatMessage(const QString &content, const QString &toDeviceId) {
    if (!m_socket)
        return;
    Json message = Json::object();
    message["event"] = "CHAT_MESSAGE";
    message["content"] = content.trimmed().toStdString();
    message["to_device_id"] = toDeviceId.toStdString();
    send(message);
}

QCoro::Task<> LiveChannel::_sendRegister(int generation) {
    QPointer<LiveChannel> self(this);
    ++m_registering;
    // Counted down however this ends, the channel gone included.
    const auto done = qScopeGuard([self] {
        if (self)
            --self->m_registering;
    });
    const qint64 userId = Preferences::instance().getInt(PrefKeys::userId, -1);
    const QString token = co_await SecretStore::instance().read(PrefKeys::sessionToken);
    if (!self || generation != m_generation)
        co_return;
    const QString host = QHostInfo::localHostName();
    Json message = Json::object();
    message["event"] = "REGISTER";
    message["device_id"] = m_deviceId.value_or(QStringLiteral("unknown")).toStdString();
    message["device_name"] = (host.isEmpty() ? QStringLiteral("Mendora Client") : host).toStdString();
    message["room_name"] = "";
    if (userId > 0)
        message["user_id"] = userId;
    if (!token.isEmpty())
        message["token"] = token.toStdString();
    send(message);
}

void LiveChannel::_onMessage(const QString &frame) {
    Json message;
    try {
        message = Json::parse(frame.toStdString());
    } catch (const Json::exception &e) {
        qDebug().noquote() << "Mendora: dropped malformed WS frame:" << e.what();
        return;
    }
    if (!message.is_object())
        return;
    m_lastMessageAt = m_clock.now();

    QString event;
    const auto it = message.find("event");
    if (it != message.end() && !it->is_null()) {
        if (!it->is_string()) {
            qDebug().noquote() << "Mendora: dropped malformed WS frame: \"event\" is not a text";
            return;
        }
        event = jsonText(*it);
    }

    if (event == u"PING") {
        if (m_socket) {
            Json pong = Json::object();
            pong["event"] = "PONG";
            pong["device_id"] = m_deviceId.value_or(QStringLiteral("unknown")).toStdString();
            send(pong);
        }
        return;
    }

    try {
        applyEvent(event, message);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Mendora: WS handler error for \"%1\": %2\n%3")
                                  .arg(event, QString::fromUtf8(e.what()), ThrowTrace::lastThrowStack());
    }
    Q_EMIT boardChanged(); // one redraw per event, whatever part of it applied
}

void LiveChannel::applyEvent(const QString &event, const Json &message) {
    if (event == u"INIT") {
        onInit(message);
    } else if (event == u"PAGE") {
        onPage(message);
    } else if (event == u"BROADCAST_ALL") {
        onBroadcastAll(message);
    } else if (event == u"ROOM_STATUS") {
        onRoomStatus(message);
    } else if (event == u"STICKY_NOTE") {
        const qint64 roomId = _mInt(message, "room_id");
        if (roomId != -1) {
            const QString note = _mStr(message, "note");
            replaceRooms(roomId, [&note](const Room &r) { return r.copyWith(note); });
        }
    } else if (event == u"ACK") {
        onAck(message);
    } else if (event == u"SNOOZE") {
        const qint64 roomId = _mInt(message, "room_id");
        const auto until = dateTimeFromWire(_mStr(message, "snooze_until"));
        if (roomId != -1 && until)
            m_board.snoozeTimes.insert(roomId, *until);
    } else if (event == u"SNOOZE_CLEAR") {
        const qint64 roomId = _mInt(message, "room_id");
        if (roomId != -1)
            m_board.snoozeTimes.remove(roomId);
    } else if (event == u"CHAT_MESSAGE") {
        onChatMessage(message);
    } else if (event == u"CHAT") {
        Q_EMIT chatEvent(QByteArray::fromStdString(message.dump()));
        spawn(chatToastForMe(message)); // runs after this event's redraw
    } else if (event == u"DEVICES_UPDATE") {
        if (message.contains("devices"))
            Strict::list(message["devices"], "devices");
    } else if (event == u"CONFIG_UPDATE") {
        onConfigUpdate(message);
    } else if (event == u"UPDATE_AVAILABLE") {
        m_updateOffer = QByteArray::fromStdString(message.dump());
        Q_EMIT updateOfferChanged();
    }
    // Any other event changes nothing.
}

void LiveChannel::onInit(const Json &message) {
    if (!message.contains("rooms"))
        throw WireError("\"rooms\" is missing");
    m_board.rooms = Room::listFromJson(message["rooms"]);
    if (!message.contains("button_types"))
        throw WireError("\"button_types\" is missing");
    m_board.alertTypes = ButtonType::listFromJson(message["button_types"]);
    ++m_board.boardGeneration;
    const QHash<qint64, QDateTime> snoozedBefore = m_board.snoozeTimes;
    m_board.clearActivePages();
    m_board.snoozeTimes.clear();
    for (const Json &element : optionalList(message, "active_pages")) {
        if (!element.is_object())
            continue;
        PageAlertPtr page =
            makePage(_mInt(element, "page_id"), _mStr(element, "room"), _mStr(element, "type"),
                     _mColor(element), timeOrNow(_mStr(element, "timestamp"), m_clock));
        const Room &room = roomByName(m_board.rooms, page->room);
        if (!room.isNoRoom())
            m_board.setActivePage(room.id, page);
    }
    // A snooze pressed here outlives a reconnect while the server still lists its page as waiting:
    // its re-alert timer runs on and its countdown stays (the server's SNOOZE may follow and renew it).
    m_board.cancelSnoozeTimersOfInactivePages();
    for (const qint64 pageId : m_board.snoozedPageIds())
        for (const auto &[roomId, page] : m_board.activePages())
            if (page->pageId == pageId && snoozedBefore.contains(roomId))
                m_board.snoozeTimes.insert(roomId, snoozedBefore.value(roomId));
    spawn(_sendRegister(m_generation));
}

void LiveChannel::onPage(const Json &message) {
    PageAlertPtr page = makePage(_mInt(message, "page_id"), _mStr(message, "room"), _mStr(message, "type"),
                                 _mColor(message), timeOrNow(_mStr(message, "timestamp"), m_clock));
    if (page->room.isEmpty())
        return;
    const Room room = roomByName(m_board.rooms, page->room);
    if (!room.isNoRoom())
        m_board.setActivePage(room.id, page);
    m_board.logAlert(page);

    QPointer<LiveChannel> self(this);
    const QString roomName = page->room, type = page->type;
    m_hooks.playAlertThenSpeak(type, [self, roomName, type] {
        if (self)
            self->m_hooks._speakPage(roomName, type);
    });
    if (!room.isNoRoom())
        m_hooks._showToast(room, page);
    if (m_hooks.viewMode() == u"sidebar") {
        m_hooks._notifyDockAlert();
        m_hooks._startTrayBlink();
    } else {
        m_hooks.raiseWindow();
    }
}

void LiveChannel::onBroadcastAll(const Json &message) {
    const QColor color = _mColor(message);
    const QString type = _mStr(message, "type");
    const QDateTime timestamp = timeOrNow(_mStr(message, "timestamp"), m_clock);
    for (const Json &element : optionalList(message, "pages")) {
        if (!element.is_object())
            continue;
        PageAlertPtr page =
            makePage(_mInt(element, "page_id"), _mStr(element, "room"), type, color, timestamp);
        const Room &room = roomByName(m_board.rooms, page->room);
        if (!room.isNoRoom())
            m_board.setActivePage(room.id, page);
        m_board.logAlert(page);
    }
    QPointer<LiveChannel> self(this);
    m_hooks.playAlertThenSpeak(type, [self, type] {
        if (self)
            self->m_hooks._speakPage(QStringLiteral("all rooms"), type);
    });
    if (m_hooks.viewMode() == u"sidebar")
        m_hooks._notifyDockAlert();
}

void LiveChannel::onRoomStatus(const Json &message) {
    qint64 roomId = Strict::optionalInt(message, "room_id").value_or(-1);
    if (roomId == -1) {
        if (const auto name = Strict::optionalText(message, "room"))
            roomId = roomByName(m_board.rooms, *name).id;
    }
    if (roomId == -1)
        return;
    const RoomStatus status = RoomStatuses::fromString(
        Strict::optionalText(message, "status").value_or(QStringLiteral("available")));
    const QString note = Strict::optionalText(message, "sticky_note").value_or(QString());
    std::optional<QDateTime> since;
    if (const auto text = Strict::optionalText(message, "status_since"))
        since = dateTimeFromWire(*text);
    replaceRooms(roomId, [&](const Room &r) { return r.copyWith(note, status, since); });
}

void LiveChannel::onAck(const Json &message) {
    const qint64 pageId = _mInt(message, "page_id");
    if (pageId == -1)
        return;
    m_board.markClearedByServer(pageId);
    m_board.removeActivePagesById(pageId);
    m_board.cancelSnoozeTimer(pageId);
    m_board.setAcknowledged(pageId, true);
    m_hooks.hideToastForPage(pageId); // cleared elsewhere: its Snooze must not bring it back
}

void LiveChannel::onChatMessage(const Json &message) {
    Q_EMIT chatEvent(QByteArray::fromStdString(message.dump()));
    const QString from = Strict::optionalText(message, "from_device_id").value_or(QString());
    if (m_deviceId && from == *m_deviceId)
        return; // our own message
    const QString name = Strict::optionalText(message, "from_name").value_or(QStringLiteral("Staff"));
    const QString text = Strict::optionalText(message, "content").value_or(QString());
    if (text.isEmpty())
        return;
    m_hooks._showChatToast(name, text);
    m_hooks._showWindowsToast(name, text, from);
    m_hooks._startTrayBlink();
}

QCoro::Task<> LiveChannel::chatToastForMe(Json message) {
    QPointer<LiveChannel> self(this);
    QTimer afterRedraw;
    afterRedraw.start(0);
    co_await afterRedraw;
    if (!self || !m_open)
        co_return;
    toastChatIfForMe(message);
    Q_EMIT chatToastDecided();
}

void LiveChannel::toastChatIfForMe(const Json &message) {
    try {
        const Preferences &prefs = Preferences::instance();
        const QString me = prefs.getString(PrefKeys::username).toUpper().trimmed();
        const qint64 myId = prefs.getInt(PrefKeys::userId, -1);
        const QString sender = _mStr(message, "user_name").toUpper().trimmed();
        if (!me.isEmpty() && me == sender)
            return; // our own message
        std::optional<qint64> recipient;
        const auto it = message.find("recipient_user_id");
        if (it != message.end() && it->is_number_integer())
            recipient = it->get<qint64>();
        const bool forMe = !recipient || *recipient == 0 || (myId >= 1 && myId == *recipient);
        if (!forMe)
            return;
        const QString text = _mStr(message, "message");
        if (text.isEmpty())
            return;
        QString name = _mStr(message, "display_name");
        if (name.isEmpty())
            name = _mStr(message, "user_name");
        if (name.isEmpty())
            name = QStringLiteral("Staff");
        m_hooks._showChatToast(name, text);
        m_hooks._showWindowsToast(name, text, QString());
        m_hooks._startTrayBlink();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Mendora: CHAT toast error:" << e.what();
    }
}

void LiveChannel::onConfigUpdate(const Json &message) {
    if (message.contains("rooms"))
        m_board.rooms = Room::listFromJson(message["rooms"]);
    if (message.contains("button_types"))
        m_board.alertTypes = ButtonType::listFromJson(message["button_types"]);
    const QString type = _mStr(message, "type");
    if (type == u"room" && message.contains("data")) {
        const Room room = Room::fromJson(message["data"]);
        bool replaced = false;
        for (Room &existing : m_board.rooms) {
            if (existing.id == room.id) {
                existing = room;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_board.rooms.append(room);
    } else if (type == u"room_deleted") {
        const qint64 roomId = _mInt(message, "room_id");
        if (roomId != -1) {
            m_board.rooms.removeIf([roomId](const Room &r) { return r.id == roomId; });
            m_board.removeActivePage(roomId);
        }
    }
}

void LiveChannel::replaceRooms(qint64 roomId, const std::function<Room(const Room &)> &change) {
    for (Room &room : m_board.rooms)
        if (room.id == roomId)
            room = change(room);
}
