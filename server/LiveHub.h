#pragma once
// The live channel: every WebSocket connection of /ws, its registration, keep-alive PINGs and the
// fan-out of events. Events reach only links of signed-in staff; chat between two people reaches only
// their own connections; device messages and the device list reach only connections registered with
// a valid session.

#include "Json.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QTimer;
class QWebSocket;

namespace mendora::server {

class PagingServer;
struct User;

class LiveHub : public QObject {
    Q_OBJECT
  public:
    explicit LiveHub(PagingServer &server);
    ~LiveHub() override;

    /// @brief Takes a new connection and starts reading. A link whose handshake carried a valid
    /// session (header X-MD-Session) gets INIT (then the running snoozes) at once; any other gets
    /// nothing until a REGISTER with a valid token, and is closed when none comes in time.
    void accept(std::unique_ptr<QWebSocket> socket);
    void setPingInterval(std::chrono::milliseconds interval);

    /// @brief Sends one event to every signed-in connection.
    void broadcast(const Json &event);
    /// @brief Sends one event to the connections registered by either user (0 matches nobody).
    void sendToUsers(const Json &event, qint64 userA, qint64 userB);
    /// @brief The user's sessions ended: their connections lose the user and their registration.
    void endSessions(qint64 userId);
    /// @brief A released device id: its connections lose their registration and register again.
    void releaseDevice(const QString &deviceId);
    /// @brief Keeps the names of a user's registered connections current after a profile change.
    void renameUser(qint64 userId, const QString &displayName);

    [[nodiscard]] int connectionCount() const { return int(m_connections.size()); }
    /// @brief The registered devices, one entry per device id (a signed-in one first).
    [[nodiscard]] Json devices() const;
    void closeAll();

  private:
    struct Connection;
    void onText(Connection *conn, const QString &text);
    void handleText(Connection *conn, const QString &text);
    void onRegister(Connection *conn, const Json &frame);
    void onChatMessage(Connection *conn, const Json &frame);
    void onClosed(Connection *conn);
    void sendInit(Connection *conn);
    /// Closes the link when it has not signed in within the grace time.
    void awaitSignIn(Connection *conn);
    /// Closes a link that has no valid session, saying why.
    void closeUnsigned(Connection *conn, const QString &reason);
    void sendTo(Connection *conn, const QString &text);
    void sendRegisterError(Connection *conn, const QString &detail);
    /// A valid REGISTER took the device: other users' links registered with it are told and closed.
    void dropOthersOnDevice(Connection *taker, const QString &deviceId, const User &user);
    void sendError(Connection *conn, const QString &detail);
    void announceDevices();
    void ping();

    PagingServer &m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QTimer *m_pingTimer = nullptr;
    quint64 m_nextSerial = 1;
};

} // namespace mendora::server
