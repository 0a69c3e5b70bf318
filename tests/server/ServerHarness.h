#pragma once
// Test harness: one in-process PagingServer on 127.0.0.1 (free port) over a temporary data folder,
// a blocking HTTP helper over QNetworkAccessManager, and a WebSocket client that records frames.

#include "PagingServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// Compares two JSON values (any JSON-convertible operands) and shows both texts on failure.
#define JCOMPARE(actual, expected)                                                                           \
    do {                                                                                                     \
        const ::mendora::server::Json jActual_ = (actual);                                                   \
        const ::mendora::server::Json jExpected_ = (expected);                                               \
        QVERIFY2(jActual_ == jExpected_, qPrintable(QStringLiteral("%1\n   expected %2")                     \
                                                        .arg(::mendora::server::dumpText(jActual_),          \
                                                             ::mendora::server::dumpText(jExpected_))));     \
    } while (false)

namespace mendora::server::test {

struct HttpResult {
    int status = 0; // 0: no HTTP answer (transport error)
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    Json json; // discarded when the body is not JSON
    [[nodiscard]] bool hasDetail() const {
        return json.is_object() && json.contains("detail") && json["detail"].is_string() &&
               !json["detail"].get<std::string>().empty();
    }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

/// @brief Whether a TLS client that pinned this certificate fingerprint goes on despite these
/// errors: only when every one of them concerns that very certificate (self-signed, no known issuer,
/// another name). An error of any other certificate, or one without a certificate, stops it.
bool onlyPinnedCertificateErrors(const QList<QSslError> &errors, const QString &fingerprint);

/// The headers of a request that carries no session, whatever the harness sends by default.
inline Headers noSession() {
    return {{"X-MD-Session", QByteArray()}};
}

class ServerHarness {
  public:
    using Tweak = std::function<void(ServerOptions &)>;
    explicit ServerHarness(Tweak tweak = {});
    ~ServerHarness();

    [[nodiscard]] PagingServer &server() { return *m_server; }
    /// https:// and wss:// when the server serves TLS, else http:// and ws://.
    [[nodiscard]] QString base() const;
    [[nodiscard]] QUrl wsUrl() const;
    /// @brief From now on HTTPS requests accept the server's certificate when, and only when, it has
    /// this fingerprint, as a client that pinned it on its first connection.
    void pin(const QString &fingerprint) { m_pin = fingerprint; }
    /// The TLS configuration of the last answer (its peer certificate and chain).
    [[nodiscard]] const QSslConfiguration &lastTls() const { return m_lastTls; }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }
    /// @brief Stops the server and starts a new one over the same data folder.
    void restart();

    HttpResult send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const Headers &headers = {});
    HttpResult get(const QString &path, const Headers &headers = {}) {
        return send("GET", path, {}, headers);
    }
    HttpResult post(const QString &path, const Json &body, const Headers &headers = {});
    HttpResult put(const QString &path, const Json &body, const Headers &headers = {});
    Headers admin() const;

    // Board set-up through the admin routes.
    qint64 addRoom(const QString &name, const QString &color = QStringLiteral("#1565C0"));
    qint64 addType(const QString &label, const QString &color = QStringLiteral("#C62828"));
    qint64 addUser(const QString &username, const QString &displayName, const QString &pin);
    /// @brief Signs in and returns the session token ("" on failure).
    QString login(const QString &username, const QString &pin);
    /// @brief The X-MD-Session header of a fresh sign-in.
    Headers session(const QString &username, const QString &pin);
    /// @brief From now on a request that names neither a session nor the admin token carries a
    /// session of this user (the server answers only signed-in staff). An X-MD-Session header with
    /// an empty value sends a request without any session. Returns the token.
    QString signInByDefault(const QString &username, const QString &pin);
    [[nodiscard]] QString defaultToken() const { return m_defaultToken; }

  private:
    void startServer();
    Tweak m_tweak;
    QTemporaryDir m_dir;
    std::unique_ptr<PagingServer> m_server;
    QNetworkAccessManager m_nam;
    QString m_defaultToken;
    QString m_pin;
    QSslConfiguration m_lastTls;
};

/// One HTTP request on its own connection from a chosen loopback address (127.0.0.x): many can be
/// in flight at once, each from the client address a test needs.
class RawRequest : public QObject {
    Q_OBJECT
  public:
    RawRequest(quint16 port, const QString &from, const QByteArray &method, const QString &path,
               const QByteArray &body = {});
    /// @brief Waits for the whole answer; false when none came.
    bool wait(int timeoutMs = 10000);
    [[nodiscard]] bool answered() const { return m_status > 0; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QByteArray header(const QByteArray &name) const; // any letter case
    [[nodiscard]] const Json &json() const { return m_json; }

  private:
    void read();
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    int m_status = 0;
    Json m_json;
};

/// The body of a sign-in request.
QByteArray signInBody(const QString &username, const QString &pin);

class WsClient : public QObject {
    Q_OBJECT
  public:
    WsClient() = default;
    ~WsClient() override;
    /// @brief Opens the link, its handshake carrying the session when one is given.
    bool open(const QUrl &url, const QString &session = {});
    /// A wss:// link accepts the server's certificate only when it has this fingerprint.
    void pin(const QString &fingerprint) { m_pin = fingerprint; }
    void sendJson(const Json &frame);
    void sendRaw(const QString &text);
    /// @brief Waits for the next not-yet-taken frame of this event and takes it.
    std::optional<Json> next(const char *event, int timeoutMs = 5000);
    /// @brief Frames received so far, in order.
    [[nodiscard]] const std::vector<Json> &frames() const { return m_frames; }
    [[nodiscard]] bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void close();
    QWebSocket &socket() { return m_socket; }

  private:
    QWebSocket m_socket;
    QString m_pin;
    std::vector<Json> m_frames;
    std::vector<bool> m_taken;
};

} // namespace mendora::server::test
