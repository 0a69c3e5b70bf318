#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>
#include <optional>

namespace mendora::server {

/// @brief Answers the clients' "where is the paging server?" datagrams on UDP at the HTTP port
/// number: the protocol, this server's name and id, its HTTP port, the nonce the query carried, the
/// scheme the port speaks ("https" or "http") and, over HTTPS, the certificate's fingerprint. The
/// client takes the address from the answer's sender. Oversized or malformed queries, and
/// queries without a nonce, are ignored. Each sender gets a few answers per second at most, and all
/// senders together a fixed number, so neither a flood from one sender nor one from many forged
/// senders makes the responder a flood of its own or grows its memory.
class DiscoveryResponder : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxQueryBytes = 512;
    static constexpr int kMaxNameLength = 64;
    /// Answers per second across all senders unless set otherwise: far above what a practice's
    /// clients ask, so forged senders must outnumber it each second to crowd a real client out.
    static constexpr int kDefaultAnswersPerSecondInAll = 2000;

    DiscoveryResponder(QString name, int answersPerSecond, QObject *parent = nullptr);

    /// Listens on this UDP port: on loopback only when HTTP does, else on every IPv4 interface
    /// (broadcasts reach only sockets bound to all of them).
    bool start(const QHostAddress &httpAddress, quint16 port, QString *error);
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    [[nodiscard]] QString id() const { return m_id; }
    /// Queries answered and ignored so far.
    [[nodiscard]] int answered() const { return m_answered; }
    [[nodiscard]] int ignored() const { return m_ignored; }
    /// Senders remembered in the current second; never more than the answers given in it.
    [[nodiscard]] qsizetype senders() const { return m_perSender.size(); }

    /// The port speaks HTTPS with the certificate of this fingerprint (CertificateFingerprint's
    /// text); until this is called the answers say "http".
    void setTls(const QString &fingerprint) { m_fingerprint = fingerprint; }

    /// The answers per second all senders share.
    void setAnswersPerSecondInAll(int answers) { m_answersInAll = answers; }
    /// The clock the seconds are counted by, in milliseconds (tests move it by hand); empty: a
    /// monotonic clock.
    void setClock(std::function<qint64()> clock);

    /// The nonce of a query, when the datagram is one.
    static std::optional<QByteArray> queryNonce(const QByteArray &datagram);
    /// The answer to a query with this nonce.
    [[nodiscard]] QByteArray answer(const QByteArray &nonce) const;

  private:
    void readPending();
    bool allow(const QHostAddress &sender);

    QUdpSocket m_socket;
    quint16 m_httpPort = 0;
    QString m_name;
    QString m_id;
    QString m_fingerprint; // empty: plain HTTP
    int m_answersPerSecond;
    int m_answersInAll = kDefaultAnswersPerSecondInAll;
    QElapsedTimer m_monotonic;
    std::function<qint64()> m_clock;
    qint64 m_windowStart = 0;
    int m_answersInWindow = 0;
    QHash<QHostAddress, int> m_perSender; // answers in the current second; only senders answered in it
    int m_answered = 0;
    int m_ignored = 0;
};

} // namespace mendora::server
