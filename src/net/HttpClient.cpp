#include "net/HttpClient.h"

#include "core/Version.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTimer>

#include <memory>

HttpClient &HttpClient::instance() {
    // Built on first use. The network manager belongs to the thread of that first call, so
    // requests must be made from the same thread.
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : m_nam(new QNetworkAccessManager) {
    // Requests go straight to the practice server; a desktop proxy setting must not reroute them.
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

QByteArray HttpClient::userAgent() {
    static const QByteArray agent = QStringLiteral("Mendora/%1 (%2)")
                                        .arg(QStringLiteral(MENDORA_VERSION), QSysInfo::prettyProductName())
                                        .toUtf8();
    return agent;
}

QString HttpClient::secondsText(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    // Whole seconds print without a fraction; others keep three significant digits, so 1500 ms
    // gives "1.5" and 12345 ms gives "12.3".
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'g', 3);
}

QString HttpClient::deadlineText(std::chrono::milliseconds deadline) {
    return QStringLiteral("Timed out: no answer within %1 seconds").arg(secondsText(deadline));
}

namespace {
QNetworkRequest networkRequest(const HttpRequest &request) {
    QNetworkRequest qreq(request.url);
    qreq.setHeader(QNetworkRequest::UserAgentHeader, HttpClient::userAgent());
    for (const auto &[name, value] : request.headers)
        qreq.setRawHeader(name, value);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                              : QNetworkRequest::ManualRedirectPolicy);
    return qreq;
}

/// Lets the reply's handshake go on only with a certificate ServerTrust takes for its address;
/// otherwise the handshake ends before a byte of the request is written, and the refusal is kept
/// for the answer.
void guardTrust(QNetworkReply *reply, const std::shared_ptr<std::optional<CertificateRefusal>> &refusal) {
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply, refusal](const QList<QSslError> &errors) {
                         // The reply's address: after a redirect, the server it now talks to.
                         *refusal = ServerTrust::instance().check(
                             reply->url(), errors, reply->sslConfiguration().peerCertificateChain());
                         if (!*refusal)
                             reply->ignoreSslErrors(errors);
                     });
}

/// Fills in why a refused handshake gave no answer.
void noteRefusal(HttpResponse &response, const std::optional<CertificateRefusal> &refusal) {
    if (!refusal)
        return;
    response.status = 0;
    response.body.clear();
    response.error = refusal->text();
    response.refusal = refusal;
}
} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const QNetworkRequest qreq = networkRequest(request);

    QNetworkReply *reply = request.body.isEmpty() && request.method == "GET"
                               ? m_nam->get(qreq)
                               : m_nam->sendCustomRequest(qreq, request.method, request.body);
    QPointer<QNetworkReply> guard(reply);
    const auto refusal = std::make_shared<std::optional<CertificateRefusal>>();
    guardTrust(reply, refusal);

    bool timedOut = false;
    QTimer deadline;
    if (request.deadline.count() > 0) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
            timedOut = true;
            reply->abort();
        });
        deadline.start(request.deadline);
    }
    if (request.maxBody > 0) {
        const qint64 cap = request.maxBody;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, cap](qint64 received, qint64) {
                             if (received > cap)
                                 reply->abort();
                         });
    }

    co_await qCoro(reply).waitForFinished();
    deadline.stop();

    HttpResponse response;
    if (!guard) {
        response.error = QStringLiteral("Request was cancelled");
        co_return response;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        response.error = deadlineText(request.deadline);
    } else if (status > 0) {
        response.status = status;
        if (request.readBody || (status >= 400 && status < 500))
            response.body = reply->read(request.maxBody);
    } else {
        response.error = reply->errorString();
    }
    noteRefusal(response, *refusal);
    reply->deleteLater();
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::download(HttpRequest request, QIODevice *sink, Progress progress) {
    QNetworkReply *reply = m_nam->get(networkRequest(request));
    QPointer<QNetworkReply> guard(reply);
    const auto refusal = std::make_shared<std::optional<CertificateRefusal>>();
    guardTrust(reply, refusal);

    qint64 received = 0;
    QString failure;
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, reply, [&failure, reply, &request] {
        failure =
            QStringLiteral("Download stalled: no data for %1 seconds").arg(secondsText(request.deadline));
        reply->abort();
    });
    const auto restartStall = [&stall, &request] {
        if (request.deadline.count() > 0)
            stall.start(request.deadline);
    };
    restartStall();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        restartStall();
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !failure.isEmpty())
            return;
        if (sink->write(chunk) != chunk.size()) {
            failure = sink->errorString();
            reply->abort();
            return;
        }
        received += chunk.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (progress)
            progress(received, length.isValid() ? length.toLongLong() : -1);
    });

    co_await qCoro(reply).waitForFinished();
    stall.stop();

    HttpResponse response;
    if (!guard) {
        response.error = QStringLiteral("Request was cancelled");
        co_return response;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty())
        response.error = failure;
    else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        response.error = reply->errorString(); // transport failures; an HTTP error status still has its body
    else if (status > 0)
        response.status = status;
    else
        response.error = reply->errorString();
    noteRefusal(response, *refusal);
    reply->deleteLater();
    co_return response;
}
