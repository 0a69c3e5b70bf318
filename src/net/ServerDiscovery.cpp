#include "net/ServerDiscovery.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QUrl>
#include <qcorotimer.h>

#include <array>
#include <nlohmann/json.hpp>

namespace {
constexpr const char *kProtocol = "mendora-discovery";
constexpr int kProtocolVersion = 2; // 2: the query carries a nonce the answer repeats
constexpr int kMaxAnswerBytes = 1024;
constexpr int kAskRounds = 3;
quint16 g_defaultPort = 8000;

bool isThisPc(const QString &host, const QList<QHostAddress> &thisPc) {
    const QHostAddress address(host);
    return address.isLoopback() || thisPc.contains(address);
}
} // namespace

quint16 ServerDiscovery::defaultPort() {
    return g_defaultPort;
}

void ServerDiscovery::setDefaultPort(quint16 port) {
    g_defaultPort = port;
}

// Four 32-bit words give 16 random bytes, written as 32 hex digits so that the nonce is plain
// ASCII inside the JSON.
QByteArray ServerDiscovery::newNonce() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex();
}

QByteArray ServerDiscovery::query(const QByteArray &nonce) {
    return QByteArray::fromStdString(nlohmann::json{
        {"protocol", kProtocol},
        {"version", kProtocolVersion},
        {"type", "query"},
        {"nonce", nonce.toStdString()}}.dump());
}

std::optional<DiscoveredServer>
ServerDiscovery::readAnswer(const QByteArray &datagram, const QHostAddress &sender, const QByteArray &nonce) {
    if (datagram.size() > kMaxAnswerBytes || nonce.isEmpty())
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
    if (text("protocol") != QLatin1String(kProtocol) || version == answer.end() ||
        !version->is_number_integer() || *version != kProtocolVersion || port == answer.end() ||
        !port->is_number_integer() || *port < 1 || *port > 65535 || !text("id") || !text("name"))
        return std::nullopt;
    // An answer not repeating this search's nonce was not sent to this search: stale, or forged
    // by someone who never saw the query.
    if (text("nonce") != QString::fromLatin1(nonce))
        return std::nullopt;
    bool v4 = false;
    const quint32 ip = sender.toIPv4Address(&v4);
    if (!v4)
        return std::nullopt; // the query goes out on IPv4 only
    const QString host = QHostAddress(ip).toString();
    const bool tls = text("scheme") == QLatin1String("https");
    static const QRegularExpression fingerprintForm(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){31}$"));
    const QString fingerprint = tls ? text("fingerprint").value_or(QString()) : QString();
    return DiscoveredServer{*text("id"), text("name")->left(64),
                            QStringLiteral("%1://%2:%3")
                                .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                                .arg(port->get<int>()),
                            fingerprintForm.match(fingerprint).hasMatch() ? fingerprint : QString()};
}

void ServerDiscovery::addAnswer(QList<DiscoveredServer> &found, const DiscoveredServer &server,
                                const QList<QHostAddress> &thisPc) {
    const QUrl url(server.address);
    bool sameId = false;
    for (const DiscoveredServer &known : std::as_const(found)) {
        if (known.id != server.id)
            continue;
        if (known.address == server.address)
            return;
        const QUrl knownUrl(known.address);
        if (knownUrl.port() == url.port() && isThisPc(knownUrl.host(), thisPc) &&
            isThisPc(url.host(), thisPc))
            return; // the server on this PC, reached both on loopback and on its network address
        sameId = true;
    }
    // Added before the marking loop, so that the newcomer is marked along with the entries it
    // conflicts with.
    found << server;
    if (!sameId)
        return;
    for (DiscoveredServer &known : found)
        if (known.id == server.id)
            known.disputed = true;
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

QCoro::Task<QList<DiscoveredServer>> ServerDiscovery::search(QList<quint16> ports,
                                                             std::chrono::milliseconds window) {
    QList<DiscoveredServer> found;
    QUdpSocket socket;
    // Port 0 lets the system choose a free port, and the answers come back to it.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        co_return found; // no socket, no search: nothing found
    const QByteArray nonce = newNonce();
    const QList<QHostAddress> thisPc = QNetworkInterface::allAddresses();
    // The captured locals live in the coroutine's frame, so the references hold across the sleeps
    // below.
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket, &found, &nonce, &thisPc] {
        while (socket.hasPendingDatagrams()) {
            // Reads one byte past the limit so that an oversized datagram shows: cut to 1025 bytes
            // it fails the size check, whereas cut to 1024 it would pass as complete.
            const QNetworkDatagram datagram = socket.receiveDatagram(kMaxAnswerBytes + 1);
            if (const auto server = readAnswer(datagram.data(), datagram.senderAddress(), nonce))
                addAnswer(found, *server, thisPc);
        }
    });
    const QByteArray datagram = query(nonce);
    const QList<QHostAddress> to = destinations();
    const auto step = window / kAskRounds;
    for (int round = 0; round < kAskRounds; ++round) {
        for (const QHostAddress &destination : to)
            for (const quint16 port : ports)
                socket.writeDatagram(datagram, destination,
                                     port); // an unreachable destination is no error here
        // The last sleep takes up what the division dropped: a window of 1000 ms gives 333, 333
        // and 334. It also leaves time for answers to the last round.
        co_await QCoro::sleepFor(round + 1 < kAskRounds ? step : window - step * (kAskRounds - 1));
    }
    co_return found;
}
