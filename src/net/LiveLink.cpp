#include "net/LiveLink.h"

#include "net/HttpClient.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QWebSocket>

LiveLink::LiveLink(QString baseUrl, const TimeContext &time, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_time(time) {
    m_reconnectTimer.setSingleShot(true);
    m_connectTimeout.setSingleShot(true);
    // The gate is asked when the timer fires, not when it is set. If it answers false, no new
    // timer starts, and the link stays down until something calls connectLink() again.
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_open && (!m_reconnectGate || m_reconnectGate()))
            connectLink();
    });
}

LiveLink::~LiveLink() {
    close();
}

QString LiveLink::httpUrl(const QString &baseUrl) {
    return baseUrl;
}

QString LiveLink::wsUrl(const QString &baseUrl) {
    QString url = baseUrl;
    if (url.startsWith(QLatin1String("http")))
        url.replace(0, 4, QStringLiteral("ws"));
    return url + QStringLiteral("/ws");
}

// The jitter adds up to half the base: with 1000 ms the seed is taken modulo 501, giving 1000 to
// 1500 ms. The + 1 also keeps the divisor above zero for a tiny base. scheduleReconnect() passes
// the count before raising it, so counts 0 to 2 give three short waits, 3 to 7 five medium ones,
// and later ones are long.
std::chrono::milliseconds LiveLink::reconnectDelay(int attempts, quint64 jitterSeed, const Timings &timings) {
    const std::chrono::milliseconds base = attempts <= 2   ? timings.reconnectShort
                                           : attempts <= 7 ? timings.reconnectMedium
                                                           : timings.reconnectLong;
    const quint64 b = quint64(base.count());
    return base + std::chrono::milliseconds(jitterSeed % (b / 2 + 1));
}

void LiveLink::setConnected(bool connected) {
    if (connected == m_connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged();
}

void LiveLink::setAttempts(int attempts) {
    if (attempts == m_reconnectAttempts)
        return;
    m_reconnectAttempts = attempts;
    Q_EMIT reconnectAttemptsChanged();
}

// Must come before abort(), which can emit disconnected at once; the end handler would otherwise
// take a deliberate abort for a lost link and schedule a reconnect.
void LiveLink::endSubscription() {
    if (m_socket)
        m_socket->disconnect(this);
}

void LiveLink::connectLink() {
    m_reconnectTimer.stop();
    m_connectTimeout.stop();
    const int generation = ++m_generation;

    endSubscription();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_refusal.reset();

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
        scheduleReconnect();
    });
    const auto onFrame = [this, generation](const QString &frame) {
        if (generation != m_generation)
            return;
        m_connectTimeout.stop();
        if (m_open && !m_connected) {
            setConnected(true);
            setAttempts(0);
            Q_EMIT linkUp();
        }
        receiveFrame(frame);
    };
    connect(socket, &QWebSocket::textMessageReceived, this, onFrame);
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [onFrame](const QByteArray &frame) { onFrame(QString::fromUtf8(frame)); });
    const auto onEnd = [this, generation, socket] {
        if (generation != m_generation)
            return;
        socket->disconnect(this); // the subscription ends at the first error
        m_connectTimeout.stop();
        if (m_refusal) {
            // Another attempt would meet the same certificate: down until the owner decides.
            setConnected(false);
            Q_EMIT linkDown();
            Q_EMIT certificateRefused(*m_refusal);
            return;
        }
        // The server closes a link with "policy violated" when it has no valid session.
        const bool refused = socket->closeCode() == QWebSocketProtocol::CloseCodePolicyViolated;
        scheduleReconnect();
        if (refused)
            Q_EMIT sessionRefused();
    };
    // The handshake goes on only with a certificate trusted for the server's address; the upgrade
    // request, the session with it, is written only after that.
    connect(socket, &QWebSocket::sslErrors, this, [this, generation, socket](const QList<QSslError> &errors) {
        if (generation != m_generation)
            return;
        m_refusal = ServerTrust::instance().check(QUrl(m_baseUrl), errors,
                                                  socket->sslConfiguration().peerCertificateChain());
        if (!m_refusal)
            socket->ignoreSslErrors(errors);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            onEnd); // errorOccurred from 6.5 on
    connect(socket, &QWebSocket::disconnected, this, onEnd);

    m_connectTimeout.start(m_time.timings.connectTimeout);
    const QUrl url(wsUrl(m_baseUrl));
    if (!url.isValid() || (url.scheme() != u"ws" && url.scheme() != u"wss")) {
        if (generation == m_generation) {
            socket->disconnect(this);
            m_connectTimeout.stop();
            scheduleReconnect();
        }
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpClient::userAgent());
    if (!m_sessionToken.isEmpty())
        request.setRawHeader("X-MD-Session", m_sessionToken.toUtf8());
    socket->open(request);
}

void LiveLink::scheduleReconnect() {
    if (!m_open)
        return;
    setConnected(false);
    Q_EMIT linkDown();
    m_reconnectTimer.stop();
    m_connectTimeout.stop();
    // The delay is computed before the count goes up, so the first retry uses count 0.
    const auto delay = reconnectDelay(m_reconnectAttempts, m_jitterSeed, m_time.timings);
    setAttempts(m_reconnectAttempts + 1);
    m_reconnectTimer.start(delay);
}

void LiveLink::watchdogTick() {
    if (!m_connected || !m_lastMessageAt)
        return;
    // Clearing the time matters after a reconnect: if the first frame of the new link is
    // unreadable, the link is marked connected without a new time, and the old one would condemn
    // it at the next tick.
    if (m_lastMessageAt->secsTo(m_time.now()) > m_time.timings.watchdogSilence.count()) {
        m_lastMessageAt.reset();
        scheduleReconnect();
    }
}

void LiveLink::retryNow() {
    // Puts the delays back to the short ones should this attempt fail too.
    setAttempts(0);
    connectLink();
}

// Unlike close(), this leaves m_open set; unlike scheduleReconnect(), it starts no reconnect timer
// and emits no linkDown().
void LiveLink::dropLink() {
    endSubscription();
    if (m_socket)
        m_socket->abort();
    setConnected(false);
}

void LiveLink::close() {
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

void LiveLink::send(const Json &message) {
    const QByteArray text = QByteArray::fromStdString(message.dump());
    // A write to a closed link fails and is ignored.
    if (m_socket && m_socket->isValid())
        m_socket->sendTextMessage(QString::fromUtf8(text));
    // Emitted whether or not a socket took the text, so it is no proof of delivery.
    Q_EMIT frameSent(text);
}

void LiveLink::receiveFrame(const QString &frame) {
    Json message;
    try {
        message = Json::parse(frame.toStdString());
    } catch (const Json::exception &e) {
        qDebug().noquote() << "Mendora: dropped malformed WS frame:" << e.what();
        return;
    }
    if (!message.is_object())
        return;
    // Any JSON object counts as a sign of life for the watchdog, even a PING or one dropped below
    // for its "event" value.
    m_lastMessageAt = m_time.now();

    QString event;
    const auto it = message.find("event");
    // An absent or null "event" is not a fault: the handler gets the message with an empty event
    // name.
    if (it != message.end() && !it->is_null()) {
        if (!it->is_string()) {
            qDebug().noquote() << "Mendora: dropped malformed WS frame: \"event\" is not a text";
            return;
        }
        event = jsonText(*it);
    }

    // Answered here and not passed on, so the handler never sees a PING.
    if (event == u"PING") {
        if (m_socket) {
            Json pong = Json::object();
            pong["event"] = "PONG";
            pong["device_id"] = m_deviceId.value_or(QStringLiteral("unknown")).toStdString();
            send(pong);
        }
        return;
    }

    if (m_handler)
        m_handler(event, message);
}
