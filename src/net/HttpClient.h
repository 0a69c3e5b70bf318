#pragma once

#include "net/ServerTrust.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

/// @brief One answer: a status code when the server answered, else the transport's error text.
struct HttpResponse {
    int status = 0;  // 0 when no answer arrived
    QByteArray body; // capped at the request's body limit
    QString error;   // set only when no answer arrived
    /// The server's certificate was not taken for its address (error says why): nothing was sent.
    std::optional<CertificateRefusal> refusal;
    /// The paging server answers only over HTTPS, at this address: the plain request went unserved.
    QString httpsUrl;
    [[nodiscard]] bool answered() const { return status > 0; }
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Total time allowed for the whole exchange; zero means no limit.
    std::chrono::milliseconds deadline{0};
    /// False: a successful answer's body is left unread. A refusal's (4xx) is read all the same: it
    /// says why.
    bool readBody = true;
    qint64 maxBody = 16 * 1024 * 1024;
    /// Follow the server's redirects (to an address no less safe); off for the practice server.
    bool followRedirects = false;
};

/// @brief The process's HTTP client: one QNetworkAccessManager, total deadlines (not inactivity
/// time-outs), bounded bodies. Over HTTPS a certificate counts only as ServerTrust decides.
class HttpClient {
  public:
    static HttpClient &instance();

    /// Pass a named request (std::move it in): GCC 12 miscompiles a braced temporary handed to a
    /// coroutine by value, and the frame then frees the caller's strings a second time.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    /// After each chunk of a streamed body: the bytes received so far and the announced total
    /// (-1 when the answer gave no length).
    using Progress = std::function<void(qint64 received, qint64 total)>;
    /// Streams the answer's body into sink chunk by chunk, whatever the status, calling progress
    /// after each. The request's deadline here is a stall limit: the transfer fails when no byte
    /// arrives for that long, however long the whole takes. A chunk the sink refuses ends the
    /// transfer with the sink's error.
    QCoro::Task<HttpResponse> download(HttpRequest request, QIODevice *sink, Progress progress);

    /// "Mendora/{version} ({operating system})", sent with every request and the live link's handshake.
    static QByteArray userAgent();

    /// The text reported when a deadline ends a request.
    static QString deadlineText(std::chrono::milliseconds deadline);
    /// A duration in seconds for a message: "8", "0.25".
    static QString secondsText(std::chrono::milliseconds duration);

  private:
    HttpClient();
    QNetworkAccessManager *m_nam;
};
