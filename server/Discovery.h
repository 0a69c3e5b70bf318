#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

namespace mendora::server {

/// @brief Answers the clients' "where is the paging server?" datagrams on UDP at the HTTP port
/// number: the protocol, this server's name and id, and its HTTP port. The client takes the
/// address from the answer's sender. Oversized or malformed queries are ignored, and each sender
/// gets a few answers per second at most, so the responder cannot be turned into a flood.
class DiscoveryResponder : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxQueryBytes = 512;
    static constexpr int kMaxNameLength = 64;

    DiscoveryResponder(QString name, int answersPerSecond, QObject *parent = nullptr);

    /// Listens on this UDP port: on loopback only when HTTP does, else on every IPv4 interface
    /// (broadcasts reach only sockets bound to all of them).
    bool start(const QHostAddress &httpAddress, quint16 port, QString *error);
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    /// Queries answered and ignored so far.
    [[nodiscard]] int answered() const { return m_answered; }
    [[nodiscard]] int ignored() const { return m_ignored; }

    /// The answer this server sends, and whether a datagram is a query (both for tests).
    [[nodiscard]] QByteArray answer() const { return m_answer; }
    static bool isQuery(const QByteArray &datagram);

  private:
    void readPending();
    bool allow(const QHostAddress &sender);

    QUdpSocket m_socket;
    QByteArray m_answer;
    quint16 m_httpPort = 0;
    QString m_name;
    QString m_id;
    int m_answersPerSecond;
    QElapsedTimer m_window;
    QHash<QString, int> m_perSender; // answers in the current second
    int m_answered = 0;
    int m_ignored = 0;
};

} // namespace mendora::server
