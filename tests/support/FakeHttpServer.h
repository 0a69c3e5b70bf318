#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

#include <functional>

/// @brief A scriptable HTTP peer on 127.0.0.1 for the odd answers a real server never gives:
/// any status or body per route, or silence (the connection is accepted and never answered).
class FakeHttpServer : public QObject {
    Q_OBJECT
  public:
    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit FakeHttpServer(QObject *parent = nullptr);

    /// Answers every request without a route of its own; status 0 means never answer.
    void answerWith(int status, QByteArray body = "[]");
    /// Answers "METHOD /path" (query ignored) with this status and body; status 0 means never answer.
    void route(const QByteArray &methodAndPath, int status, QByteArray body);

    /// A body sent in pieces, as a large download arrives.
    struct Stream {
        QByteArray body;
        bool withLength = true; // false: no Content-Length; the end of the body is the connection's end
        int chunks = 4;
        bool holdAfterFirst = false; // the rest waits for releaseHeld()
    };
    /// Answers "METHOD /path" with status 200 and this body, chunk by chunk.
    void routeStream(const QByteArray &methodAndPath, Stream stream);
    /// Answers "METHOD /path" by its plain route again (held streams still wait for releaseHeld()).
    void dropStream(const QByteArray &methodAndPath) { m_streams.remove(methodAndPath); }
    /// Sends the rest of every held stream.
    void releaseHeld();
    [[nodiscard]] QString baseUrl() const;
    /// Request lines ("GET /rooms HTTP/1.1") in arrival order.
    [[nodiscard]] QList<QByteArray> requestLines() const;
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    /// The requests to "METHOD /path".
    [[nodiscard]] QList<Request> requestsTo(const QByteArray &methodAndPath) const;

  Q_SIGNALS:
    void requestReceived(const QByteArray &requestLine);

  private:
    void serve(class QTcpSocket *socket);
    void sendStream(class QTcpSocket *socket, const Stream &stream);

    QHash<QByteArray, Stream> m_streams;
    QList<std::function<void()>> m_held;
    QTcpServer m_server;
    QPair<int, QByteArray> m_default{200, "[]"};
    QHash<QByteArray, QPair<int, QByteArray>> m_routes;
    QList<Request> m_requests;
};
