#include "ServerHarness.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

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

ServerHarness::ServerHarness(Tweak tweak) : m_tweak(std::move(tweak)) {
    static QuietLog quiet;
    startServer();
}

ServerHarness::~ServerHarness() = default;

void ServerHarness::startServer() {
    ServerOptions options;
    options.dataDir = m_dir.path();
    options.pinIterations = 1000; // hashing strength is not under test; speed is welcome
    options.pingInterval = std::chrono::seconds(30);
    if (m_tweak)
        m_tweak(options);
    m_server = std::make_unique<PagingServer>(options);
    QString error;
    if (!m_server->start(QHostAddress::LocalHost, 0, &error))
        qFatal("server did not start: %s", qPrintable(error));
}

void ServerHarness::restart() {
    m_server.reset();
    m_nam.clearConnectionCache();
    startServer();
}

QString ServerHarness::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
}

QUrl ServerHarness::wsUrl() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server->port()));
}

HttpResult ServerHarness::send(const QByteArray &method, const QString &path, const QByteArray &body,
                               const Headers &headers) {
    QNetworkRequest request(QUrl(base() + path));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto &[k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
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

Headers ServerHarness::admin() const {
    return {{"X-MD-Admin", m_server->adminToken().toLatin1()}};
}

qint64 ServerHarness::addRoom(const QString &name, const QString &color) {
    const HttpResult r =
        post(QStringLiteral("/admin/rooms"), Json{{"name", str(name)}, {"color", str(color)}}, admin());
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

WsClient::~WsClient() {
    m_socket.abort();
}

bool WsClient::open(const QUrl &url) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        m_frames.push_back(Json::parse(bytes.begin(), bytes.end(), nullptr, false));
        m_taken.push_back(false);
    });
    m_socket.open(url);
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
}

void WsClient::sendJson(const Json &frame) {
    m_socket.sendTextMessage(dumpText(frame));
}

void WsClient::sendRaw(const QString &text) {
    m_socket.sendTextMessage(text);
}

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
    if (!look())
        static_cast<void>(QTest::qWaitFor(look, timeoutMs));
    return found;
}

void WsClient::close() {
    m_socket.close();
}

} // namespace mendora::server::test
