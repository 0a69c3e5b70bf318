#pragma once

// The reference paging server with its demo practice, in the test's own process on a free loopback
// port. For tests that link mendora_server.
#include "PagingServer.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

class InProcessServer {
  public:
    /// Starts the server; check started() (QVERIFY) before use. A snooze minute can be shortened.
    explicit InProcessServer(std::chrono::milliseconds snoozeMinute = std::chrono::minutes(1),
                             const std::function<void(mendora::server::ServerOptions &)> &tune = {}) {
        m_options.snoozeMinute = snoozeMinute;
        m_options.dataDir = m_data.path();
        m_options.demo = true;
        m_options.pinIterations = 1000; // the demo PINs need not be slow to check here
        if (tune)
            tune(m_options);
        m_server = std::make_unique<mendora::server::PagingServer>(m_options);
        m_started = m_server->start(QHostAddress::LocalHost, 0, &m_error);
        m_port = m_server->port();
    }
    /// Stops the server as a crash or a power cut would: every link drops.
    void stop() { m_server.reset(); }
    /// Starts it again on the same port with the same stored data.
    bool restart() {
        m_server = std::make_unique<mendora::server::PagingServer>(m_options);
        m_started = m_server->start(QHostAddress::LocalHost, m_port, &m_error);
        return m_started;
    }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] const QString &error() const { return m_error; }
    /// https:// when the server serves TLS (ServerOptions::tls), else http://.
    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_server && m_server->tls() ? "https" : "http")
            .arg(m_port);
    }
    /// The data folder: the store, and the server's own certificate and key (tls-*.pem).
    [[nodiscard]] QString dataDir() const { return m_data.path(); }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] mendora::server::PagingServer &server() { return *m_server; }

    /// Signs a demo user in on this PC as the sign-in screen leaves it: the session token in the
    /// keychain, the user in the settings (the server answers only signed-in staff). Returns the
    /// token, "" when the sign-in failed.
    QString signInAs(const QString &username, const QString &pin) {
        QNetworkAccessManager nam;
        // Over TLS the test takes the server's own certificate, and that one only.
        const QSslCertificate own = m_server->tls() ? m_server->tls()->certificate : QSslCertificate();
        QObject::connect(&nam, &QNetworkAccessManager::sslErrors,
                         [own](QNetworkReply *reply, const QList<QSslError> &errors) {
                             if (!own.isNull() &&
                                 std::all_of(errors.begin(), errors.end(),
                                             [&own](const QSslError &e) { return e.certificate() == own; }))
                                 reply->ignoreSslErrors(errors);
                         });
        QNetworkRequest request(QUrl(baseUrl() + QStringLiteral("/users/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const QByteArray body = QByteArray::fromStdString(
            mendora::server::Json{{"username", username.toStdString()}, {"pin", pin.toStdString()}}.dump());
        QNetworkReply *reply = nam.post(request, body);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return {};
        reply->deleteLater();
        const QByteArray answer = reply->readAll();
        const auto json = mendora::server::Json::parse(answer.begin(), answer.end(), nullptr, false);
        if (!json.is_object() || !json.contains("token") || !json["token"].is_string())
            return {};
        const QString token = QString::fromStdString(json["token"].get<std::string>());
        Preferences &prefs = Preferences::instance();
        prefs.setString(PrefKeys::username, QString::fromStdString(json.value("username", std::string())));
        prefs.setString(PrefKeys::displayName,
                        QString::fromStdString(json.value("display_name", std::string())));
        prefs.setInt(PrefKeys::userId, json.value("id", qint64(-1)));
        prefs.setBool(PrefKeys::isAdmin, json.value("is_admin", false));
        prefs.sync();
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, token));
        return token;
    }

  private:
    QTemporaryDir m_data;
    mendora::server::ServerOptions m_options;
    quint16 m_port = 0;
    std::unique_ptr<mendora::server::PagingServer> m_server;
    bool m_started = false;
    QString m_error;
};
