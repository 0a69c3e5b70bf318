/*
 * Plays an HTTP server on the loopback interface with answers the test sets in advance. Bytes
 * gather per socket until a request is complete; it is then recorded, announced by signal and
 * answered from the first match among streams, fixed routes and the default. Streams go out piece
 * by piece on timers and can pause after the first piece until releaseHeld(). Everything runs on
 * the event loop, so a test must keep that loop turning while it waits for an answer.
 */
#include "FakeHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent) {
    // Port 0 lets the system pick a free port, so tests can run side by side; baseUrl() reports
    // the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting sockets, hence the loop.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        }
    });
}

void FakeHttpServer::serve(QTcpSocket *socket) {
    // Buffer until the head and the whole body are in.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // The partial request lives on the socket itself, so parallel connections don't mix and it
    // goes away with the socket.
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // Without a Content-Length the request counts as having no body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n". With headEnd 60 and length 5, parsing waits for 69
    // bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    socket->setProperty("buffer", QByteArray());

    m_requests << request;
    // Recorded and announced before the answer is looked up, so a directly connected slot can
    // still change the route for this very request.
    Q_EMIT requestReceived(requestLine);
    const QByteArray path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    if (const auto stream = m_streams.constFind(request.method + ' ' + path); stream != m_streams.cend()) {
        sendStream(socket, *stream);
        return;
    }
    const auto [status, body] = m_routes.value(request.method + ' ' + path, m_default);
    if (status == 0)
        return; // silence: keep the connection open, answer nothing
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " Status\r\n" +
                  "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    // Closes after the pending bytes are written, so the answer isn't cut short.
    socket->disconnectFromHost();
}

void FakeHttpServer::sendStream(QTcpSocket *socket, const Stream &stream) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // Without a length the client learns the end of the body from the connection closing.
    if (stream.withLength)
        head += "Content-Length: " + QByteArray::number(stream.body.size()) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n");
    // Rounds up so that no more than `chunks` pieces result: 10 bytes in 3 chunks gives (10 + 2) /
    // 3 = 4, sent as 4, 4 and 2.
    const qsizetype piece = (stream.body.size() + stream.chunks - 1) / std::max(1, stream.chunks);
    // Each piece goes out on its own turn of the event loop, so the client reads it on its own.
    auto sendFrom = std::make_shared<std::function<void(qsizetype)>>();
    // The client may hang up between two pieces; the guard then turns null and the writer stops.
    QPointer<QTcpSocket> guard(socket);
    *sendFrom = [this, guard, body = stream.body, piece, hold = stream.holdAfterFirst,
                 sendFrom](qsizetype at) {
        if (!guard || at >= body.size()) {
            if (guard)
                guard->disconnectFromHost();
            // The function holds a pointer to itself. Clearing it here directly would destroy the
            // closure while it runs, so that waits for the next loop turn.
            QTimer::singleShot(0, [sendFrom] { *sendFrom = {}; }); // ends the writer's hold on itself
            return;
        }
        guard->write(body.mid(at, piece));
        guard->flush();
        const auto next = [sendFrom, at, piece] {
            QTimer::singleShot(5, [sendFrom, at, piece] { (*sendFrom)(at + piece); });
        };
        // Holds even a body that fits in one piece: the connection then stays open until the
        // release.
        if (hold && at == 0)
            m_held << next;
        else
            next();
    };
    (*sendFrom)(0);
}

void FakeHttpServer::routeStream(const QByteArray &methodAndPath, Stream stream) {
    m_streams.insert(methodAndPath, std::move(stream));
}

void FakeHttpServer::releaseHeld() {
    // The list is emptied before resuming, so a second call doesn't send the same pieces again.
    const auto held = std::exchange(m_held, {});
    for (const auto &resume : held)
        resume();
}

void FakeHttpServer::answerWith(int status, QByteArray body) {
    m_default = {status, std::move(body)};
}

// The key is method, space and path without the query, such as "GET /rooms". Status 0 means the
// request is never answered.
void FakeHttpServer::route(const QByteArray &methodAndPath, int status, QByteArray body) {
    m_routes.insert(methodAndPath, {status, std::move(body)});
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Rebuilt from the parsed parts, query included; the version is fixed text, not what the client
// sent.
QList<QByteArray> FakeHttpServer::requestLines() const {
    QList<QByteArray> out;
    for (const Request &r : m_requests)
        out << r.method + ' ' + r.target + " HTTP/1.1";
    return out;
}

// Ignores the query when matching, as the routing does, but the returned requests keep it in their
// target.
QList<FakeHttpServer::Request> FakeHttpServer::requestsTo(const QByteArray &methodAndPath) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        const qsizetype q = r.target.indexOf('?');
        if (r.method + ' ' + (q < 0 ? r.target : r.target.left(q)) == methodAndPath)
            out << r;
    }
    return out;
}
