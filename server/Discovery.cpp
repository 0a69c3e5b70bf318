#include "Discovery.h"

#include "PagingServer.h"

#include <QNetworkDatagram>
#include <QUuid>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace mendora::server {

namespace {
constexpr const char *kProtocol = "mendora-discovery";
constexpr int kProtocolVersion = 2;
constexpr int kMinNonceLength = 16;
constexpr int kMaxNonceLength = 64;

bool isHex(const std::string &text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}
} // namespace

// The id is made anew for each object, so a restarted server answers with a different one.
DiscoveryResponder::DiscoveryResponder(QString name, int answersPerSecond, QObject *parent)
    : QObject(parent), m_name(std::move(name).left(kMaxNameLength)),
      m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_answersPerSecond(answersPerSecond) {
    // Must run before setClock, whose default clock reads this timer at once for the first window
    // start.
    m_monotonic.start();
    setClock({});
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
}

void DiscoveryResponder::setClock(std::function<qint64()> clock) {
    m_clock = clock ? std::move(clock) : std::function<qint64()>([this] { return m_monotonic.elapsed(); });
    // Counts and window start over with the clock, since readings from two clocks cannot be
    // compared.
    m_windowStart = m_clock();
    m_answersInWindow = 0;
    m_perSender.clear();
}

bool DiscoveryResponder::start(const QHostAddress &httpAddress, quint16 port, QString *error) {
    const QHostAddress bindTo = httpAddress.isLoopback() ? httpAddress : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_socket.bind(bindTo, port, QUdpSocket::DefaultForPlatform)) {
        if (error)
            *error = m_socket.errorString();
        return false;
    }
    m_httpPort = port;
    return true;
}

std::optional<QByteArray> DiscoveryResponder::queryNonce(const QByteArray &datagram) {
    // A 600-byte datagram arrives from readPending cut to 513 bytes and is refused here, before
    // any parsing.
    if (datagram.size() > kMaxQueryBytes)
        return std::nullopt;
    // With exceptions turned off, text that is not JSON comes back as a discarded value, which the
    // object check below rejects.
    const auto query =
        nlohmann::json::parse(datagram.constData(), datagram.constData() + datagram.size(), nullptr, false);
    if (!query.is_object())
        return std::nullopt;
    const auto protocol = query.find("protocol");
    const auto version = query.find("version");
    const auto type = query.find("type");
    const auto nonce = query.find("nonce");
    // Each field is checked for presence, then type, before its value is used: an end iterator
    // must not be dereferenced, and get_ref below throws on anything but a string.
    if (protocol == query.end() || !protocol->is_string() || *protocol != kProtocol ||
        version == query.end() || !version->is_number_integer() || *version != kProtocolVersion ||
        type == query.end() || !type->is_string() || *type != "query" || nonce == query.end() ||
        !nonce->is_string())
        return std::nullopt;
    const auto &text = nonce->get_ref<const std::string &>();
    if (text.size() < kMinNonceLength || text.size() > kMaxNonceLength || !isHex(text))
        return std::nullopt;
    return QByteArray::fromStdString(text);
}

QByteArray DiscoveryResponder::answer(const QByteArray &nonce) const {
    nlohmann::json answer{{"protocol", kProtocol},
                          {"version", kProtocolVersion},
                          {"id", m_id.toStdString()},
                          {"name", m_name.toStdString()},
                          {"port", m_httpPort},
                          {"nonce", nonce.toStdString()},
                          {"scheme", m_fingerprint.isEmpty() ? "http" : "https"}};
    // The client shows it with the server's name for the one confirmation of its first connection.
    if (!m_fingerprint.isEmpty())
        answer["fingerprint"] = m_fingerprint.toStdString();
    return QByteArray::fromStdString(answer.dump());
}

bool DiscoveryResponder::allow(const QHostAddress &sender) {
    const qint64 now = m_clock();
    // The second test covers a clock that steps back; otherwise the old counts would hold until it
    // caught up.
    if (now - m_windowStart >= 1000 || now < m_windowStart) {
        m_perSender.clear();
        m_windowStart = now;
        m_answersInWindow = 0;
    }
    // Only senders answered in this second are remembered, so the table never holds more than
    // the shared budget, however many senders a flood forges.
    const auto it = m_perSender.find(sender);
    // Both refusals come before any counting, so a refused query costs nothing. With a limit of 5,
    // a sender's sixth query in the window is refused while others are still answered.
    if (it != m_perSender.end() && *it >= m_answersPerSecond)
        return false;
    if (m_answersInWindow >= m_answersInAll)
        return false;
    ++m_answersInWindow;
    if (it == m_perSender.end())
        m_perSender.insert(sender, 1);
    else
        ++*it;
    return true;
}

void DiscoveryResponder::readPending() {
    // One readyRead can stand for several waiting datagrams, so the queue is emptied each time.
    while (m_socket.hasPendingDatagrams()) {
        // Read at most a little over the cap: a larger datagram is cut, then refused.
        const QNetworkDatagram datagram = m_socket.receiveDatagram(kMaxQueryBytes + 1);
        const std::optional<QByteArray> nonce =
            datagram.isValid() ? queryNonce(datagram.data()) : std::optional<QByteArray>();
        if (!nonce || !allow(datagram.senderAddress())) {
            // Counts malformed and rate-limited queries alike.
            ++m_ignored;
            continue;
        }
        m_socket.writeDatagram(answer(*nonce), datagram.senderAddress(), quint16(datagram.senderPort()));
        ++m_answered;
    }
}

} // namespace mendora::server
