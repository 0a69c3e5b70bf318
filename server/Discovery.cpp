#include "Discovery.h"

#include "PagingServer.h"

#include <QNetworkDatagram>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace mendora::server {

namespace {
constexpr const char *kProtocol = "mendora-discovery";
constexpr int kProtocolVersion = 1;
constexpr int kMaxSenders = 1024; // senders remembered per second; beyond, new ones wait
} // namespace

DiscoveryResponder::DiscoveryResponder(QString name, int answersPerSecond, QObject *parent)
    : QObject(parent), m_name(std::move(name).left(kMaxNameLength)),
      m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_answersPerSecond(answersPerSecond) {
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
}

bool DiscoveryResponder::start(const QHostAddress &httpAddress, quint16 port, QString *error) {
    const QHostAddress bindTo = httpAddress.isLoopback() ? httpAddress : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_socket.bind(bindTo, port, QUdpSocket::DefaultForPlatform)) {
        if (error)
            *error = m_socket.errorString();
        return false;
    }
    m_httpPort = port;
    m_answer = QByteArray::fromStdString(nlohmann::json{{"protocol", kProtocol},
                                                        {"version", kProtocolVersion},
                                                        {"id", m_id.toStdString()},
                                                        {"name", m_name.toStdString()},
                                                        {"port", port}}
                                             .dump());
    m_window.start();
    return true;
}

bool DiscoveryResponder::isQuery(const QByteArray &datagram) {
    if (datagram.size() > kMaxQueryBytes)
        return false;
    const auto query = nlohmann::json::parse(datagram.constData(), datagram.constData() + datagram.size(), nullptr,
                                             false);
    if (!query.is_object())
        return false;
    const auto protocol = query.find("protocol");
    const auto version = query.find("version");
    const auto type = query.find("type");
    return protocol != query.end() && protocol->is_string() && *protocol == kProtocol && version != query.end() &&
           version->is_number_integer() && *version == kProtocolVersion && type != query.end() &&
           type->is_string() && *type == "query";
}

bool DiscoveryResponder::allow(const QHostAddress &sender) {
    if (m_window.elapsed() >= 1000) {
        m_perSender.clear();
        m_window.restart();
    }
    const QString key = sender.toString();
    auto it = m_perSender.find(key);
    if (it == m_perSender.end()) {
        if (m_perSender.size() >= kMaxSenders)
            return false;
        it = m_perSender.insert(key, 0);
    }
    return ++*it <= m_answersPerSecond;
}

void DiscoveryResponder::readPending() {
    while (m_socket.hasPendingDatagrams()) {
        // Read at most a little over the cap: a larger datagram is cut, then refused.
        const QNetworkDatagram datagram = m_socket.receiveDatagram(kMaxQueryBytes + 1);
        if (!datagram.isValid() || !isQuery(datagram.data()) || !allow(datagram.senderAddress())) {
            ++m_ignored;
            continue;
        }
        m_socket.writeDatagram(m_answer, datagram.senderAddress(), quint16(datagram.senderPort()));
        ++m_answered;
    }
}

} // namespace mendora::server
