#pragma once

#include "board/DashboardHooks.h"
#include "core/Clock.h"
#include "core/Timings.h"
#include "domain/BoardState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QWebSocket;

/// @brief The dashboard's one WebSocket link to the paging server: connects, watches and reopens
/// the link, answers keep-alives, registers this device and applies every pushed event to the board.
class LiveChannel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts NOTIFY reconnectAttemptsChanged)

  public:
    LiveChannel(QString baseUrl, BoardState &board, DashboardHooks &hooks,
                const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~LiveChannel() override;

    /// The base address unchanged.
    static QString _httpUrl(const QString &baseUrl);
    /// "http" at the very start becomes "ws" (so https gives wss), then "/ws".
    static QString _wsUrl(const QString &baseUrl);
    /// Back-off before the next connect, from the attempts made so far: 2, 4 or 8 s (as timed)
    /// plus jitter H mod (B/2 + 1) ms.
    static std::chrono::milliseconds reconnectDelay(int attempts, quint64 jitterSeed, const Timings &timings);

    /// This installation's device id, once the dashboard has loaded it.
    void setDeviceId(const QString &deviceId) { m_deviceId = deviceId; }
    /// H, drawn once per dashboard.
    void setJitterSeed(quint64 seed) { m_jitterSeed = seed; }

    void _connect();
    void _scheduleReconnect();
    /// Run by the dashboard's one-second tick: a live link silent for longer than the limit is redone.
    void watchdogTick();
    void _onMessage(const QString &frame);
    /// "Retry Now": a fresh connect at once with the attempt counter reset.
    void retryNow();
    /// "Change Server": drop the link and mark it down.
    void dropLink();
    /// Sends a chat reply to a device ("" for the staff chat).
    void sendChatMessage(const QString &content, const QString &toDeviceId);
    /// The dashboard closes: timers stop, the link closes, late callbacks do nothing.
    void close();

    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] int reconnectAttempts() const { return m_reconnectAttempts; }
    [[nodiscard]] int connectionGeneration() const { return m_generation; }
    [[nodiscard]] std::optional<QDateTime> lastMessageAt() const { return m_lastMessageAt; }
    /// The last UPDATE_AVAILABLE event as JSON text, empty when none came.
    [[nodiscard]] QByteArray updateOffer() const { return m_updateOffer; }
    /// A REGISTER is on its way (waiting for the session token).
    [[nodiscard]] bool isRegistering() const { return m_registering > 0; }
    [[nodiscard]] bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds pendingReconnectDelay() const {
        return std::chrono::milliseconds(m_reconnectTimer.interval());
    }

  Q_SIGNALS:
    void connectedChanged();
    void reconnectAttemptsChanged();
    /// One event has been applied: views redraw once per event.
    void boardChanged();
    /// Every CHAT_MESSAGE and CHAT event, as its JSON text, for the chat screen.
    void chatEvent(const QByteArray &json);
    void updateOfferChanged();
    /// A text frame went out (REGISTER, PONG, CHAT_MESSAGE), as its JSON text.
    void frameSent(const QByteArray &json);
    /// A CHAT event's toast has been shown, or found not to be for this user.
    void chatToastDecided();

  private:
    void endSubscription();
    void setConnected(bool connected);
    void setAttempts(int attempts);
    void send(const Json &message);
    QCoro::Task<> _sendRegister(int generation);
    void applyEvent(const QString &event, const Json &message);
    void onInit(const Json &message);
    void onPage(const Json &message);
    void onBroadcastAll(const Json &message);
    void onRoomStatus(const Json &message);
    void onAck(const Json &message);
    void onChatMessage(const Json &message);
    QCoro::Task<> chatToastForMe(Json message);
    void toastChatIfForMe(const Json &message);
    void onConfigUpdate(const Json &message);
    void replaceRooms(qint64 roomId, const std::function<Room(const Room &)> &change);

    QString m_baseUrl;
    BoardState &m_board;
    DashboardHooks &m_hooks;
    const Clock &m_clock;
    QPointer<QWebSocket> m_socket;
    QTimer m_reconnectTimer;
    QTimer m_connectTimeout;
    bool m_open = true;
    bool m_connected = false;
    int m_reconnectAttempts = 0;
    int m_generation = 0;
    int m_registering = 0;
    quint64 m_jitterSeed = 0;
    std::optional<QDateTime> m_lastMessageAt;
    std::optional<QString> m_deviceId;
    QByteArray m_updateOffer;
};
