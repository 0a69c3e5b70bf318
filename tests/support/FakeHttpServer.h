#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

/// @brief A scriptable HTTP peer on 127.0.0.1 for the odd answers a real server never gives:
/// any status code, or silence (the connection is accepted and never answered).
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);

    /// Answers every request with this status and body; status 0 means never answer.
    void answerWith(int status, QByteArray body = "[]");
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] const QList<QByteArray> &requestLines() const { return m_requestLines; }

Q_SIGNALS:
    void requestReceived(const QByteArray &requestLine);

private:
    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body = "[]";
    QList<QByteArray> m_requestLines;
};
