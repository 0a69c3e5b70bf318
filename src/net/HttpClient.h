#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

/// @brief One answer: a status code when the server answered, else the transport's error text.
struct HttpResponse {
    int status = 0;  // 0 when no answer arrived
    QByteArray body; // capped at the request's body limit
    QString error;   // set only when no answer arrived
    [[nodiscard]] bool answered() const { return status > 0; }
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Total time allowed for the whole exchange; zero means no limit.
    std::chrono::milliseconds deadline{0};
    bool readBody = true;
    qint64 maxBody = 16 * 1024 * 1024;
};

/// @brief The process's HTTP client: one QNetworkAccessManager, total deadlines (not inactivity
/// time-outs), bounded bodies.
class HttpClient {
  public:
    static HttpClient &instance();

    /// Pass a named request (std::move it in): GCC 12 miscompiles a braced temporary handed to a
    /// coroutine by value, and the frame then frees the caller's strings a second time.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    /// "Mendora/{version} ({operating system})", sent with every request and the live link's handshake.
    static QByteArray userAgent();

    /// The text reported when a deadline ends a request.
    static QString deadlineText(std::chrono::milliseconds deadline);

  private:
    HttpClient();
    QNetworkAccessManager *m_nam;
};
