#include "FakeWsServer.h"

FakeWsServer::FakeWsServer(QObject *parent) : QObject(parent) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            m_clients << socket;
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString &frame) { m_received << frame; });
            Q_EMIT clientConnected();
        }
    });
}

QString FakeWsServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeWsServer::sendToAll(const QString &frame) {
    for (const auto &client : m_clients)
        if (client)
            client->sendTextMessage(frame);
}

void FakeWsServer::dropAll() {
    for (const auto &client : m_clients)
        if (client)
            client->abort();
}
