#include "FakeHttpServer.h"

#include <QTcpSocket>

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray head = socket->readAll();
                while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(1000))
                    head += socket->readAll();
                const QByteArray requestLine = head.left(head.indexOf("\r\n"));
                m_requestLines << requestLine;
                Q_EMIT requestReceived(requestLine);
                if (m_status == 0)
                    return; // silence: keep the connection open, answer nothing
                socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(m_status) + " Status\r\n" +
                              "Content-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
        }
    });
}

void FakeHttpServer::answerWith(int status, QByteArray body) {
    m_status = status;
    m_body = std::move(body);
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}
