#include "PortListener.h"

#include "PagingServer.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <nlohmann/json.hpp>

namespace mendora::server {

namespace {
// A TLS record of the handshake type: every TLS ClientHello begins with it, no HTTP method does.
constexpr char kTlsHandshakeRecord = 0x16;
// A connection has this long to send its first byte and finish the handshake.
constexpr int kHandshakeLimitMs = 30000;
// A refused plain request's head is read up to this size; the answer comes after it either way.
constexpr qsizetype kMaxPlainHead = 8 * 1024;
// A client still connected this long after an answer that closes the connection is cut off.
constexpr int kLingerMs = 5000;

/// The host the request named in its Host header, when it is one plain name or address.
QString requestedHost(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            break; // the end of the head
        if (line.size() > 5 && line.left(5).compare("host:", Qt::CaseInsensitive) == 0) {
            static const QRegularExpression plain(
                QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+)(:\d{1,5})?$)"));
            const QString host = QString::fromLatin1(line.mid(5).trimmed());
            return host.size() <= 255 && plain.match(host).hasMatch() ? host : QString();
        }
    }
    return {};
}
} // namespace

PortListener::PortListener(qint64 hardCap, std::optional<QSslConfiguration> tls, QObject *parent)
    : QTcpServer(parent), m_hardCap(hardCap), m_tls(std::move(tls)) {}

QByteArray PortListener::plainRefusal(const QByteArray &requestHead, const QHostAddress &localAddress,
                                      quint16 localPort) {
    QString authority = requestedHost(requestHead);
    if (authority.isEmpty()) {
        QHostAddress address = localAddress;
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            address = QHostAddress(v4);
        authority = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                        : address.toString();
    }
    // "host" alone would mean port 443 to the client; the port is always this one.
    static const QRegularExpression withPort(QStringLiteral(R"(:\d+$)"));
    if (!authority.contains(withPort))
        authority += u':' + QString::number(localPort);
    const std::string url = QStringLiteral("https://%1").arg(authority).toStdString();
    const QByteArray body = QByteArray::fromStdString(
        nlohmann::json{{"detail", "This server only answers over HTTPS: " + url}, {"https_url", url}}.dump());
    return "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void PortListener::incomingConnection(qintptr handle) {
    if (!m_tls) {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        guardBody(socket);
        addPendingConnection(socket);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*m_tls);
    // The connections of this first phase live on this object; they end with it at the hand-over.
    auto *phase = new QObject(socket);
    connect(socket, &QAbstractSocket::disconnected, phase, [socket] { socket->deleteLater(); });
    connect(socket, &QIODevice::readyRead, phase, [this, socket, phase] {
        // Before a handshake starts QSslSocket reads as a plain socket; its peek leaves the bytes for
        // the handshake.
        if (socket->mode() != QSslSocket::UnencryptedMode)
            return;
        char first = 0;
        if (socket->peek(&first, 1) != 1)
            return;
        if (first == kTlsHandshakeRecord) {
            socket->startServerEncryption();
            return;
        }
        QObject::disconnect(socket, nullptr, phase, nullptr);
        phase->deleteLater();
        refusePlain(socket);
    });
    connect(socket, &QSslSocket::encrypted, phase, [this, socket, phase] {
        QObject::disconnect(socket, nullptr, phase, nullptr);
        phase->deleteLater();
        guardBody(socket);
        addPendingConnection(socket); // QtHttpServer takes it from here, closing included
        // Whatever was decrypted with the end of the handshake is read by QtHttpServer now.
        QTimer::singleShot(0, socket, [socket] {
            if (socket->bytesAvailable() > 0)
                Q_EMIT socket->readyRead();
        });
    });
    connect(socket, &QAbstractSocket::errorOccurred, phase, [socket](QAbstractSocket::SocketError error) {
        // A client that does not yet trust the certificate ends the handshake: worth a line, since it
        // is what an administrator sees while a PC has not confirmed the fingerprint.
        if (error != QAbstractSocket::RemoteHostClosedError)
            qCInfo(lcServer).noquote()
                << "TLS" << socket->peerAddress().toString() << "handshake failed:" << socket->errorString();
    });
    QTimer::singleShot(kHandshakeLimitMs, phase, [socket] { socket->abort(); });
}

void PortListener::refusePlain(QSslSocket *socket) {
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    auto head = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    const auto read = [socket, head, answered] {
        const QByteArray bytes = socket->readAll(); // after the answer: drained, so the close is clean
        if (*answered)
            return;
        head->append(bytes.left(kMaxPlainHead - head->size()));
        if (!head->contains("\r\n\r\n") && head->size() < kMaxPlainHead)
            return;
        *answered = true;
        socket->write(plainRefusal(*head, socket->localAddress(), socket->localPort()));
        qCInfo(lcServer).noquote() << "HTTP" << socket->peerAddress().toString()
                                   << "plain request on the HTTPS port refused (400)";
        // The client closes once it has the answer; one that stays is cut off.
        QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
    };
    connect(socket, &QIODevice::readyRead, socket, read);
    QTimer::singleShot(kHandshakeLimitMs, socket, [socket, answered] {
        if (!*answered)
            socket->abort();
    });
    read(); // the bytes already looked at
}

void PortListener::guardBody(QTcpSocket *socket) const {
    const qint64 cap = m_hardCap;
    connect(socket, &QTcpSocket::readyRead, socket, [socket, cap] {
        if (socket->property("mdRejected").toBool()) {
            // Drain what the client is still sending: closing with unread data would reset the
            // connection and the client could lose the 413 before reading it.
            socket->readAll();
            return;
        }
        const qint64 pending = socket->property("mdPending").toLongLong() + socket->bytesAvailable();
        socket->setProperty("mdPending", pending);
        if (pending <= cap)
            return;
        socket->setProperty("mdRejected", true);
        socket->readAll();
        const QByteArray body = R"({"detail":"Request body too large"})";
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
        qCInfo(lcServer).noquote() << "HTTP" << socket->peerAddress().toString() << "request over" << cap
                                   << "bytes refused (413)";
    });
}

} // namespace mendora::server
