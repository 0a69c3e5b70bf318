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
    QString id;      // the server's own id, the same on every interface it answered from
    QString name;    // the practice's name for it
    QString address; // "http://<the answer's sender>:<its HTTP port>"
    friend bool operator==(const DiscoveredServer &, const DiscoveredServer &) = default;
};

/// @brief Finds paging servers on the local network: a small UDP query to the broadcast addresses
/// (and to this PC) at the servers' HTTP port numbers, and their answers.
namespace ServerDiscovery {

/// The port a server listens on unless told otherwise: 8000, unless a test changes it (so that a
/// developer's own server on this PC does not answer the tests).
quint16 defaultPort();
void setDefaultPort(quint16 port);

/// The query datagram.
QByteArray query();

/// A server's answer, when the datagram is one (the address taken from its sender).
std::optional<DiscoveredServer> readAnswer(const QByteArray &datagram, const QHostAddress &sender);

/// Where the query goes: the limited broadcast address, each running interface's broadcast
/// address, and this PC.
QList<QHostAddress> destinations();

/// Asks on every port and collects answers for the whole window: each server once, in the order
/// their first answers came.
QCoro::Task<QList<DiscoveredServer>> search(QList<quint16> ports, std::chrono::milliseconds window);

} // namespace ServerDiscovery
