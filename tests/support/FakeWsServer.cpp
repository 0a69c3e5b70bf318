/*
 * Accepts WebSocket clients on a port the system picks, keeps the text frames of them all in one
 * list, and sends frames or cuts links when a test asks.
 */
#include "FakeWsServer.h"

FakeWsServer::FakeWsServer(QObject *parent) : FakeWsServer(QHostAddress(QHostAddress::LocalHost), parent) {}

FakeWsServer::FakeWsServer(const QHostAddress &address, QObject *parent)
    : QObject(parent), m_address(address) {
    m_server.listen(address, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            // Nothing here takes an entry out again, so connectionCount() also counts links that
            // have ended.
            m_clients << socket;
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString &frame) { m_received << frame; });
            Q_EMIT clientConnected();
        }
    });
}

QString FakeWsServer::baseUrl() const {
    return QStringLiteral("http://%1:%2").arg(m_address.toString()).arg(m_server.serverPort());
}

void FakeWsServer::sendToAll(const QString &frame) {
    for (const auto &client : m_clients)
        if (client)
            client->sendTextMessage(frame);
}

// abort() cuts each link without a closing handshake.
void FakeWsServer::dropAll() {
    for (const auto &client : m_clients)
        if (client)
            client->abort();
}
