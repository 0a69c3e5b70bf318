#pragma once

#include "core/TimeContext.h"
#include "net/ServerTrust.h"
#include "net/WireReaders.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <optional>

/// @brief The one WebSocket link to the paging server: connects, answers keep-alives, watches the
/// link for silence and reopens it with back-off. Every attempt has a generation; whatever a stale
/// attempt reports is ignored. What the events mean is not its business: each parsed event goes to
/// the handler. Over wss:// the server's certificate counts only as ServerTrust decides; a refused
/// one keeps the link down, without new attempts, until the owner connects again.
class LiveLink : public QObject {
    Q_OBJECT

  public:
    using EventHandler = std::function<void(const QString &event, const Json &message)>;

    LiveLink(QString baseUrl, const TimeContext &time = TimeContext::system(), QObject *parent = nullptr);
    ~LiveLink() override;

    /// The base address unchanged.
    static QString httpUrl(const QString &baseUrl);
    /// "http" at the very start becomes "ws" (so https gives wss), then "/ws".
    static QString wsUrl(const QString &baseUrl);
    /// Back-off before the next connect, from the attempts made so far: 2, 4 or 8 s (as timed)
    /// plus a jitter of up to half that base in milliseconds, fixed per dashboard by the seed, so
    /// the PCs of a practice do not all reconnect in the same instant after a server restart.
    static std::chrono::milliseconds reconnectDelay(int attempts, quint64 jitterSeed, const Timings &timings);

    /// Receives every event but PING (answered here), with its "event" text ("" when absent).
    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }
    /// This installation's device id, for the PONG answers.
    void setDeviceId(const QString &deviceId) { m_deviceId = deviceId; }
    [[nodiscard]] const std::optional<QString> &deviceId() const { return m_deviceId; }
    /// The signed-in user's session, sent in every handshake (header "X-MD-Session"): the server
    /// says nothing to a link without one.
    void setSessionToken(const QString &token) { m_sessionToken = token; }
    /// Asked before each planned reconnect; false holds it, and the owner calls connectLink() itself
    /// once it is ready (the session being read again, say).
    void setReconnectGate(std::function<bool()> gate) { m_reconnectGate = std::move(gate); }
    /// The jitter's seed, drawn once per dashboard.
    void setJitterSeed(quint64 seed) { m_jitterSeed = seed; }

    void connectLink();
    /// Run by a one-second tick: a live link silent for longer than the limit is redone.
    void watchdogTick();
    /// A fresh connect at once with the attempt counter reset.
    void retryNow();
    /// Drop the link and mark it down, without trying again.
    void dropLink();
    /// Sends one text frame; a write to a closed link is ignored.
    void send(const Json &message);
    /// Timers stop, the link closes, late callbacks do nothing.
    void close();

    [[nodiscard]] bool isOpen() const { return m_open; }
    /// The server's certificate was refused on the last attempt: the link stays down.
    [[nodiscard]] const std::optional<CertificateRefusal> &refusal() const { return m_refusal; }
    [[nodiscard]] bool hasSocket() const { return m_socket != nullptr; }
    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] int reconnectAttempts() const { return m_reconnectAttempts; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] std::optional<QDateTime> lastMessageAt() const { return m_lastMessageAt; }
    [[nodiscard]] bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds pendingReconnectDelay() const {
        return std::chrono::milliseconds(m_reconnectTimer.interval());
    }

  Q_SIGNALS:
    void connectedChanged();
    void reconnectAttemptsChanged();
    /// The first frame of an attempt arrived: the link is live.
    void linkUp();
    /// The link is down and a new attempt is scheduled.
    void linkDown();
    /// The server closed the link for want of a valid session: it has ended (a new PIN, say).
    void sessionRefused();
    /// The handshake ended on a certificate that is not trusted for this address: nothing was sent,
    /// the session neither, and no new attempt follows by itself.
    void certificateRefused(const CertificateRefusal &refusal);
    /// A text frame went out, as its JSON text.
    void frameSent(const QByteArray &json);

  private:
    friend struct LiveTestAccess;
    void scheduleReconnect();
    /// One text frame as it arrived: parsed, PING answered, the rest handed on.
    void receiveFrame(const QString &frame);
    void endSubscription();
    void setConnected(bool connected);
    void setAttempts(int attempts);

    QString m_baseUrl;
    const TimeContext &m_time;
    EventHandler m_handler;
    QPointer<QWebSocket> m_socket;
    QTimer m_reconnectTimer;
    QTimer m_connectTimeout;
    bool m_open = true;
    bool m_connected = false;
    int m_reconnectAttempts = 0;
    int m_generation = 0;
    quint64 m_jitterSeed = 0;
    std::optional<QDateTime> m_lastMessageAt;
    std::optional<QString> m_deviceId;
    QString m_sessionToken;
    std::function<bool()> m_reconnectGate;
    std::optional<CertificateRefusal> m_refusal;
};
