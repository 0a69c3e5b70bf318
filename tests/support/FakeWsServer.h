#pragma once

#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

/// @brief A scriptable WebSocket peer on 127.0.0.1 for what a real server never does: malformed
/// frames, silence, dropped links.
class FakeWsServer : public QObject {
    Q_OBJECT
  public:
    explicit FakeWsServer(QObject *parent = nullptr);
    /// Listening on another address of this machine (loopback never goes through a proxy).
    explicit FakeWsServer(const QHostAddress &address, QObject *parent = nullptr);
    [[nodiscard]] QString baseUrl() const; // http://address:port, as the client is given it
    [[nodiscard]] int connectionCount() const { return int(m_clients.size()); }
    [[nodiscard]] QWebSocket *client(int index) const { return m_clients.value(index); }
    /// Text frames received from all clients, in order.
    [[nodiscard]] const QStringList &received() const { return m_received; }
    void sendToAll(const QString &frame);
    void dropAll();

  Q_SIGNALS:
    void clientConnected();

  private:
    QHostAddress m_address;
    QWebSocketServer m_server{QStringLiteral("fake"), QWebSocketServer::NonSecureMode};
    QList<QPointer<QWebSocket>> m_clients;
    QStringList m_received;
};
