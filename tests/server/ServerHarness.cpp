#include "ServerHarness.h"

#include "json/CertificateFingerprint.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace mendora::server::test {

namespace {
struct QuietLog {
    QuietLog() {
        // One line per request is right for a running server and noise in a test run.
        if (qEnvironmentVariableIsEmpty("MENDORA_SERVER_LOG"))
            QLoggingCategory::setFilterRules(QStringLiteral("mendora.server.info=false"));
    }
};
} // namespace

bool onlyPinnedCertificateErrors(const QList<QSslError> &errors, const QString &fingerprint) {
    return !errors.isEmpty() && std::all_of(errors.begin(), errors.end(), [&](const QSslError &e) {
        return !e.certificate().isNull() &&
               CertificateFingerprint::ofDer(e.certificate().toDer()) == fingerprint;
    });
}

ServerHarness::ServerHarness(Tweak tweak) : m_tweak(std::move(tweak)) {
    static QuietLog quiet;
    QObject::connect(&m_nam, &QNetworkAccessManager::sslErrors,
                     [this](QNetworkReply *reply, const QList<QSslError> &errors) {
                         if (!m_pin.isEmpty() && onlyPinnedCertificateErrors(errors, m_pin))
                             reply->ignoreSslErrors(errors);
                     });
    startServer();
}

ServerHarness::~ServerHarness() = default;

// Builds the options afresh each time, so a restart gets the same settings and the same tweak as
// the first start.
void ServerHarness::startServer() {
    ServerOptions options;
    options.dataDir = m_dir.path();
    options.pinIterations = 1000; // hashing strength is not under test; speed is welcome
    options.pingInterval = std::chrono::seconds(30);
    // Applied after the defaults, so a test can override any of them, the data folder included.
    if (m_tweak)
        m_tweak(options);
    m_server = std::make_unique<PagingServer>(options);
    QString error;
    // Port 0 lets the system choose a free port. Failure ends the whole process, since no test
    // could go on without a server.
    if (!m_server->start(QHostAddress::LocalHost, 0, &error))
        qFatal("server did not start: %s", qPrintable(error));
}

void ServerHarness::restart() {
    // The old server is destroyed before the new one is built, so two never hold the same data
    // folder. The new one may get another port: addresses taken from base() or wsUrl() earlier
    // must be asked for again.
    m_server.reset();
    // Kept-alive connections lead to the server just destroyed; without this a later request could
    // be sent down a dead one.
    m_nam.clearConnectionCache();
    startServer();
}

QString ServerHarness::base() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_server->tls() ? "https" : "http").arg(m_server->port());
}

QUrl ServerHarness::wsUrl() const {
    return QUrl(
        QStringLiteral("%1://127.0.0.1:%2/ws").arg(m_server->tls() ? "wss" : "ws").arg(m_server->port()));
}

HttpResult ServerHarness::send(const QByteArray &method, const QString &path, const QByteArray &body,
                               const Headers &headers) {
    QNetworkRequest request(QUrl(base() + path));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    bool named = false;
    for (const auto &[k, v] : headers) {
        named = named || k.compare("X-MD-Session", Qt::CaseInsensitive) == 0 ||
                k.compare("X-MD-Admin", Qt::CaseInsensitive) == 0;
        if (!v.isEmpty())
            request.setRawHeader(k, v);
    }
    if (!named && !m_defaultToken.isEmpty())
        request.setRawHeader("X-MD-Session", m_defaultToken.toLatin1());
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    m_lastTls = reply->sslConfiguration();
    r.json = Json::parse(r.body.begin(), r.body.end(), nullptr, false);
    reply->deleteLater();
    return r;
}

HttpResult ServerHarness::post(const QString &path, const Json &body, const Headers &headers) {
    return send("POST", path, dumpBytes(body), headers);
}

HttpResult ServerHarness::put(const QString &path, const Json &body, const Headers &headers) {
    return send("PUT", path, dumpBytes(body), headers);
}

QString ServerHarness::signInByDefault(const QString &username, const QString &pin) {
    // The sign-in itself still carries the previous default token, if there is one. A failed
    // sign-in returns an empty string, which clears the default.
    m_defaultToken = login(username, pin);
    return m_defaultToken;
}

Headers ServerHarness::admin() const {
    return {{"X-MD-Admin", m_server->adminToken().toLatin1()}};
}

qint64 ServerHarness::addRoom(const QString &name, const QString &color) {
    const HttpResult r =
        post(QStringLiteral("/admin/rooms"), Json{{"name", str(name)}, {"color", str(color)}}, admin());
    // Only 201 counts as created; for any other status the caller gets -1 as the id.
    return r.status == 201 ? r.json["id"].get<qint64>() : -1;
}

qint64 ServerHarness::addType(const QString &label, const QString &color) {
    const HttpResult r = post(QStringLiteral("/admin/button_types"),
                              Json{{"label", str(label)}, {"color", str(color)}}, admin());
    return r.status == 201 ? r.json["id"].get<qint64>() : -1;
}

qint64 ServerHarness::addUser(const QString &username, const QString &displayName, const QString &pin) {
    const HttpResult r = post(
        QStringLiteral("/admin/users"),
        Json{{"username", str(username)}, {"display_name", str(displayName)}, {"pin", str(pin)}}, admin());
    return r.status == 201 ? r.json["id"].get<qint64>() : -1;
}

QString ServerHarness::login(const QString &username, const QString &pin) {
    const HttpResult r =
        post(QStringLiteral("/users/login"),
             Json{{"username", str(username)}, {"pin", str(pin)}, {"display_name", str(username)}});
    if (r.status != 200 || !r.json.is_object() || !r.json["token"].is_string())
        return {};
    return qstr(r.json["token"].get<std::string>());
}

Headers ServerHarness::session(const QString &username, const QString &pin) {
    return {{"X-MD-Session", login(username, pin).toLatin1()}};
}

RawRequest::RawRequest(quint16 port, const QString &from, const QByteArray &method, const QString &path,
                       const QByteArray &body) {
    connect(&m_socket, &QTcpSocket::readyRead, this, &RawRequest::read);
    // Binding before connecting fixes the source address the server will see.
    if (!m_socket.bind(QHostAddress(from)))
        qWarning("cannot send from %s: %s", qPrintable(from), qPrintable(m_socket.errorString()));
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // The socket buffers this until the connection is up, so the constructor returns at once and
    // many requests can be started before any is waited for.
    m_socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                   "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body);
}

// Runs for each piece that arrives and parses from the start of the buffer until the answer is
// complete. Nothing is published before then.
void RawRequest::read() {
    m_buffer += m_socket.readAll();
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0 || m_status > 0)
        return;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    QList<QPair<QByteArray, QByteArray>> headers;
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        if (headers.back().first == "content-length")
            length = headers.back().second.toLongLong();
    }
    // With the header block ending at byte 100 and a length of 20, 124 bytes are needed: the
    // block, four for the blank line, and the body. Without a Content-Length the body counts as
    // empty.
    if (m_buffer.size() < end + 4 + length)
        return; // the body is still coming
    const QByteArray body = m_buffer.mid(end + 4, length);
    m_headers = headers;
    m_json = Json::parse(body.begin(), body.end(), nullptr, false);
    // Set last, because answered() looks at the status alone: once it is true, headers and JSON
    // are in place. "HTTP/1.1 200 OK" gives 200.
    m_status = lines.value(0).split(' ').value(1).toInt();
}

bool RawRequest::wait(int timeoutMs) {
    return answered() || QTest::qWaitFor([this] { return answered(); }, timeoutMs);
}

QByteArray RawRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : m_headers)
        if (key == name.toLower())
            return value;
    return {};
}

QByteArray signInBody(const QString &username, const QString &pin) {
    return dumpBytes(Json{{"username", str(username)}, {"pin", str(pin)}, {"display_name", "x"}});
}

WsClient::~WsClient() {
    // Drops the link at once, while the frame lists its handler writes to still exist; they are
    // destroyed before the socket is.
    m_socket.abort();
}

bool WsClient::open(const QUrl &url, const QString &session) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        m_frames.push_back(Json::parse(bytes.begin(), bytes.end(), nullptr, false));
        m_taken.push_back(false);
    });
    connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        if (!m_pin.isEmpty() && onlyPinnedCertificateErrors(errors, m_pin))
            m_socket.ignoreSslErrors(errors);
    });
    QNetworkRequest request(url);
    if (!session.isEmpty())
        request.setRawHeader("X-MD-Session", session.toLatin1());
    bool failed = false;
    const auto connection = connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                                    this, [&failed] { failed = true; });
    m_socket.open(request);
    // Whether it connected is read from the socket below, however the wait ended.
    (void)QTest::qWaitFor([&] { return failed || m_socket.state() == QAbstractSocket::ConnectedState; },
                          5000);
    disconnect(connection);
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void WsClient::sendJson(const Json &frame) {
    m_socket.sendTextMessage(dumpText(frame));
}

void WsClient::sendRaw(const QString &text) {
    m_socket.sendTextMessage(text);
}

// Takes the oldest untaken frame of the event and leaves the others for later calls, so a test may
// ask for events in another order than they came. The frame is copied and stays in frames().
std::optional<Json> WsClient::next(const char *event, int timeoutMs) {
    std::optional<Json> found;
    auto look = [&] {
        for (size_t i = 0; i < m_frames.size(); ++i) {
            const Json &f = m_frames[i];
            if (!m_taken[i] && f.is_object() && f.value("event", std::string()) == event) {
                m_taken[i] = true;
                found = f;
                return true;
            }
        }
        return false;
    };
    // The frame may already be here; otherwise the event loop runs and the list is searched again
    // until the time is up.
    if (!look())
        static_cast<void>(QTest::qWaitFor(look, timeoutMs));
    return found;
}

void WsClient::close() {
    m_socket.close();
}

} // namespace mendora::server::test
