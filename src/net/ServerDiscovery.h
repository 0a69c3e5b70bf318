#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

/// @brief A paging server that answered a discovery query.
struct DiscoveredServer {
    QString id;   // the server's own id, the same on every interface it answered from
    QString name; // the practice's name for it
    /// "https://<the answer's sender>:<its port>" when the server announced HTTPS, else "http://…"
    QString address;
    /// The fingerprint of the certificate the server announced (CertificateFingerprint's form); ""
    /// for a plain server.
    QString fingerprint;
    /// Another address answered with the same id: only one of them can be that server.
    bool disputed = false;
    friend bool operator==(const DiscoveredServer &, const DiscoveredServer &) = default;
};

/// @brief Finds paging servers on the local network: a small UDP query to the broadcast addresses
/// (and to this PC) at the servers' HTTP port numbers, and their answers. Each search asks with a
/// random nonce of its own, and only answers repeating it count.
namespace ServerDiscovery {

/// The port a server listens on unless told otherwise: 8000, unless a test changes it (so that a
/// developer's own server on this PC does not answer the tests).
quint16 defaultPort();
void setDefaultPort(quint16 port);

/// A fresh nonce: 16 random bytes as 32 hex digits.
QByteArray newNonce();

/// The query datagram carrying this nonce.
QByteArray query(const QByteArray &nonce);

/// A server's answer to the query with this nonce, when the datagram is one (the address taken
/// from its sender). An answer without "scheme" is a plain server's; a fingerprint not in its form
/// is left out.
std::optional<DiscoveredServer> readAnswer(const QByteArray &datagram, const QHostAddress &sender,
                                           const QByteArray &nonce);

/// Adds an answer to those found so far. Answers are one server when both id and address match,
/// or when the same id and port answered from two addresses of this PC (loopback and its own
/// network address). Different addresses claiming one id are all kept, each marked disputed.
void addAnswer(QList<DiscoveredServer> &found, const DiscoveredServer &server,
               const QList<QHostAddress> &thisPc);

/// Where the query goes: the limited broadcast address, each running interface's broadcast
/// address, and this PC.
QList<QHostAddress> destinations();

/// Asks on every port (three times across the window, so one lost datagram or a busy responder
/// does not hide a server) and collects answers for the whole window, in the order they first came.
QCoro::Task<QList<DiscoveredServer>> search(QList<quint16> ports, std::chrono::milliseconds window);

} // namespace ServerDiscovery
