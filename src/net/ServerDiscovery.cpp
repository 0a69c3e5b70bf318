#include "net/ServerDiscovery.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <qcorotimer.h>

#include <nlohmann/json.hpp>

namespace {
constexpr const char *kProtocol = "mendora-discovery";
constexpr int kProtocolVersion = 1;
constexpr int kMaxAnswerBytes = 1024;
quint16 g_defaultPort = 8000;
} // namespace

quint16 ServerDiscovery::defaultPort() {
    return g_defaultPort;
}

void ServerDiscovery::setDefaultPort(quint16 port) {
    g_defaultPort = port;
}

QByteArray ServerDiscovery::query() {
    return QByteArray::fromStdString(
        nlohmann::json{{"protocol", kProtocol}, {"version", kProtocolVersion}, {"type", "query"}}.dump());
}

std::optional<DiscoveredServer> ServerDiscovery::readAnswer(const QByteArray &datagram, const QHostAddress &sender) {
    if (datagram.size() > kMaxAnswerBytes)
        return std::nullopt;
    const auto answer =
        nlohmann::json::parse(datagram.constData(), datagram.constData() + datagram.size(), nullptr, false);
    if (!answer.is_object())
        return std::nullopt;
    const auto text = [&answer](const char *key) -> std::optional<QString> {
        const auto it = answer.find(key);
        if (it == answer.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto version = answer.find("version");
    const auto port = answer.find("port");
    if (text("protocol") != QLatin1String(kProtocol) || version == answer.end() || !version->is_number_integer() ||
        *version != kProtocolVersion || port == answer.end() || !port->is_number_integer() || *port < 1 ||
        *port > 65535 || !text("id") || !text("name"))
        return std::nullopt;
    bool v4 = false;
    const quint32 ip = sender.toIPv4Address(&v4);
    if (!v4)
        return std::nullopt; // the query goes out on IPv4 only
    const QString host = QHostAddress(ip).toString();
    return DiscoveredServer{*text("id"), text("name")->left(64),
                            QStringLiteral("http://%1:%2").arg(host).arg(port->get<int>())};
}

QList<QHostAddress> ServerDiscovery::destinations() {
    QList<QHostAddress> out{QHostAddress(QHostAddress::Broadcast), QHostAddress(QHostAddress::LocalHost)};
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            !flags.testFlag(QNetworkInterface::CanBroadcast) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.protocol() == QAbstractSocket::IPv4Protocol && !out.contains(broadcast))
                out << broadcast;
        }
    }
    return out;
}

QCoro::Task<QList<DiscoveredServer>> ServerDiscovery::search(QList<quint16> ports, std::chrono::milliseconds window) {
    QList<DiscoveredServer> found;
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        co_return found; // no socket, no search: nothing found
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket, &found] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(kMaxAnswerBytes + 1);
            const auto server = readAnswer(datagram.data(), datagram.senderAddress());
            if (server && std::none_of(found.cbegin(), found.cend(),
                                       [&server](const DiscoveredServer &s) { return s.id == server->id; }))
                found << *server;
        }
    });
    const QByteArray datagram = query();
    for (const QHostAddress &to : destinations())
        for (const quint16 port : ports)
            socket.writeDatagram(datagram, to, port); // an unreachable destination is no error here
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(window);
    co_await timer;
    co_return found;
}
