#pragma once
// The server's TCP port, before QtHttpServer sees a connection.

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QSslSocket;
class QTcpSocket;

namespace mendora::server {

/// @brief Accepts the connections of the HTTP port and hands them to QtHttpServer.
///
/// Counts the bytes a connection has sent since its last complete request, before QtHttpServer
/// buffers them, so a client cannot make the server hold an endless body in memory (413).
///
/// With a TLS configuration it looks at the first byte a client sends: a TLS handshake (0x16) is
/// taken on encrypted, and the connection is handed on once the handshake is done; anything else is
/// a plain HTTP request to an HTTPS port, read to the end of its head and answered with
/// plainRefusal() naming the https:// address, without being served.
class PortListener : public QTcpServer {
  public:
    PortListener(qint64 hardCap, std::optional<QSslConfiguration> tls, QObject *parent);

    /// @brief The answer to a plain request on an HTTPS port: 400, "Connection: close", and the JSON
    /// {"detail": "This server only answers over HTTPS: <url>", "https_url": "<url>"}, the URL being
    /// https:// with the host the request named (its Host header, when that is a host name or an
    /// address, with the port made explicit) or else the address it reached, and this port.
    static QByteArray plainRefusal(const QByteArray &requestHead, const QHostAddress &localAddress,
                                   quint16 localPort);

  protected:
    void incomingConnection(qintptr handle) override;

  private:
    void guardBody(QTcpSocket *socket) const;
    void refusePlain(QSslSocket *socket);

    qint64 m_hardCap;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace mendora::server
