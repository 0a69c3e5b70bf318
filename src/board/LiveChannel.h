#pragma once

#include "core/TimeContext.h"
#include "domain/BoardReducer.h"
#include "domain/BoardState.h"
#include "net/LiveLink.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

/// @brief The dashboard's live board: the server's link (LiveLink) feeding its events through the
/// board's reducer (BoardReducer), this device's REGISTER, and what each event asks for beyond the
/// board — tones and speech, toasts, the tray and the window — handed on for the effects runner
/// (BoardEffects) to carry out.
class LiveChannel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts NOTIFY reconnectAttemptsChanged)

  public:
    LiveChannel(QString baseUrl, BoardState &board, const TimeContext &time = TimeContext::system(),
                QObject *parent = nullptr);
    ~LiveChannel() override;

    /// This installation's device id, once the dashboard has loaded it.
    void setDeviceId(const QString &deviceId) { m_link.setDeviceId(deviceId); }
    /// The reconnect jitter's seed, drawn once per dashboard.
    void setJitterSeed(quint64 seed) { m_link.setJitterSeed(seed); }

    /// Connects, once the session has been read from the keychain: the handshake carries it.
    void connectLink();
    /// Run by the dashboard's one-second tick: a live link silent for longer than the limit is redone.
    void watchdogTick() { m_link.watchdogTick(); }
    /// "Retry Now": a fresh connect at once with the attempt counter reset.
    void retryNow();
    /// "Change Server": drop the link and mark it down.
    void dropLink() { m_link.dropLink(); }
    /// The session changed (another sign-in on this PC): the next handshake carries the new one, and
    /// an open link registers again with it at once.
    void registerAgain();
    /// Sends a chat reply into its conversation: to a device, to one colleague, or to everyone.
    void sendChatMessage(const QString &content, const ChatReplyTarget &to);
    /// The dashboard closes: timers stop, the link closes, late callbacks do nothing.
    void close() { m_link.close(); }

    [[nodiscard]] bool connected() const { return m_link.connected(); }
    /// The server's certificate was refused: the link stays down until retryNow().
    [[nodiscard]] const std::optional<CertificateRefusal> &refusal() const { return m_link.refusal(); }
    [[nodiscard]] int reconnectAttempts() const { return m_link.reconnectAttempts(); }
    /// The last UPDATE_AVAILABLE event as JSON text, empty when none came.
    [[nodiscard]] QByteArray updateOffer() const { return m_updateOffer; }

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
    /// The server no longer takes this PC's session: someone must sign in again.
    void sessionEnded();
    /// The link met a certificate not trusted for the server's address and stays down.
    void certificateRefused(const CertificateRefusal &refusal);
    /// An event asks for sound, toasts or attention (the link's own parts of its effects — the
    /// REGISTER, the chat screen's events, the update offer — are carried out here).
    void effectsDue(const BoardReducer::Effects &effects);
    /// A CHAT event turned out to be for this user: its toast.
    void chatToastDue(const BoardReducer::ChatToast &toast);
    /// The link came up (its first frame) or went down.
    void linkUp();
    void linkDown();

  private:
    friend struct LiveTestAccess;
    void onEvent(const QString &event, const Json &message);
    void carryOut(const BoardReducer::Effects &fx);
    QCoro::Task<> sendRegister(int generation);
    QCoro::Task<> chatToastForMe(Json message);
    QCoro::Task<> loadSession();

    BoardState &m_board;
    const TimeContext &m_time;
    LiveLink m_link;
    int m_registering = 0;
    QByteArray m_updateOffer;
    bool m_sessionLoaded = false;
    enum class Wanted { Nothing, Connect, Retry } m_wanted = Wanted::Nothing; // before the session is read
};
