#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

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

    QTcpServer m_server;
    QPair<int, QByteArray> m_default{200, "[]"};
    QHash<QByteArray, QPair<int, QByteArray>> m_routes;
    QList<Request> m_requests;
};
