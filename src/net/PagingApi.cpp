#include "net/PagingApi.h"

#include "core/PrefKeys.h"
#include "core/SecretStore.h"

#include <QUrl>

HttpRequest PagingApi::request(const QByteArray &method, const QString &path,
                               std::chrono::milliseconds deadline) const {
    HttpRequest request;
    request.method = method;
    request.url = QUrl(m_baseUrl + path);
    request.deadline = deadline;
    return request;
}

HttpRequest PagingApi::jsonRequest(const QByteArray &method, const QString &path, const Json &body,
                                   std::chrono::milliseconds deadline) const {
    // The local variable hides the method of the same name, hence this->.
    HttpRequest request = this->request(method, path, deadline);
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // dump() throws on bytes that are not UTF-8. The text put into bodies in these methods comes
    // from QString::toStdString(), which yields UTF-8; Json handed in by a caller must keep the
    // same rule.
    request.body = QByteArray::fromStdString(body.dump());
    return request;
}

// Reads the store afresh on each call and caches nothing, so a token replaced by a new sign-in is
// picked up by the next request. sendWith() treats an empty result as not signed in.
QCoro::Task<QString> PagingApi::sessionToken() {
    co_return co_await SecretStore::instance().read(PrefKeys::sessionToken);
}

// Deliberately a plain function, not a coroutine: m_session is copied into sendWith()'s by-value
// parameter before this returns. With a co_await here, the coroutine would hold on to this, which
// may be gone when it resumes.
QCoro::Task<HttpResponse> PagingApi::send(HttpRequest request, Session session) const {
    return sendWith(std::move(request), session, m_session);
}

QCoro::Task<HttpResponse> PagingApi::sendWith(HttpRequest request, Session session,
                                              std::optional<QString> held) {
    if (session == Session::Attach) {
        QString token;
        if (held)
            token = *held;
        else
            token = co_await sessionToken();
        // Without one the server answers 401, which each screen reads as it reads any refusal.
        if (!token.isEmpty())
            request.headers.append(qMakePair(QByteArray("X-MD-Session"), token.toUtf8()));
    }
    const QUrl asked = request.url;
    co_return readHttpsRefusal(co_await HttpClient::instance().send(std::move(request)), asked);
}

HttpResponse PagingApi::readHttpsRefusal(HttpResponse answer, const QUrl &asked) {
    if (answer.status != 400)
        return answer;
    QString address;
    try {
        const Json body = parseJsonBody(answer.body);
        const auto it = body.is_object() ? body.find("https_url") : body.end();
        if (body.is_object() && it != body.end() && it->is_string())
            address = jsonText(*it).trimmed();
    } catch (const WireError &) {
        return answer;
    }
    const QUrl url(address, QUrl::StrictMode);
    // The refusal came in clear: it may send this PC nowhere but to the host it asked.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() ||
        url.host().compare(asked.host(), Qt::CaseInsensitive) != 0 || !url.path().isEmpty() ||
        url.hasQuery() || !url.userInfo().isEmpty())
        return answer;
    answer.status = 0;
    answer.body.clear();
    answer.httpsUrl = url.toString();
    answer.error = httpsOnlyText(answer.httpsUrl);
    return answer;
}

QString PagingApi::httpsOnlyText(const QString &httpsUrl) {
    return QStringLiteral("This server only answers over HTTPS: use %1 as the server address.").arg(httpsUrl);
}

// Uses the same endpoint as rooms() but with its own deadline and without the body, since the
// status or the transport error is all the caller gets to judge by.
QCoro::Task<HttpResponse> PagingApi::probe() const {
    HttpRequest probe = request("GET", QStringLiteral("/rooms"), m_timings.probeDeadline);
    probe.readBody = false;
    return send(std::move(probe), Session::None);
}

// The sessionless reading of /rooms; setupRooms() asks the same path with the session and the
// setup deadline.
QCoro::Task<HttpResponse> PagingApi::rooms() const {
    HttpRequest call = request("GET", QStringLiteral("/rooms"), m_timings.signInDeadline);
    return send(std::move(call), Session::None);
}

QCoro::Task<HttpResponse> PagingApi::users(std::chrono::milliseconds deadline) const {
    HttpRequest call = request("GET", QStringLiteral("/users/list"), deadline);
    return send(std::move(call), Session::None);
}

// The text is converted into the body before the task is returned, so the references need not
// outlive the call. The new session is left in the raw answer: storing it, or passing it to
// useSession(), is up to the caller.
QCoro::Task<HttpResponse> PagingApi::login(const QString &username, const QString &pin,
                                           const QString &displayName,
                                           std::chrono::milliseconds deadline) const {
    Json body = Json::object(); // this key order
    body["username"] = username.toStdString();
    body["pin"] = pin.toStdString();
    body["display_name"] = displayName.toStdString();
    HttpRequest call = jsonRequest("POST", QStringLiteral("/users/login"), body, deadline);
    return send(std::move(call), Session::None);
}

QCoro::Task<HttpResponse> PagingApi::setupState(std::chrono::milliseconds deadline) const {
    HttpRequest call = request("GET", QStringLiteral("/setup"), deadline);
    return send(std::move(call), Session::None);
}

QCoro::Task<HttpResponse> PagingApi::createFirstAdmin(const QString &setupCode, const QString &username,
                                                      const QString &displayName, const QString &pin,
                                                      std::chrono::milliseconds deadline) const {
    // A braced list whose items are all pairs led by a string becomes a JSON object; an item of
    // another shape would turn the whole body into an array.
    const Json body{{"setup_code", setupCode.toStdString()},
                    {"username", username.toStdString()},
                    {"display_name", displayName.toStdString()},
                    {"pin", pin.toStdString()}};
    HttpRequest call = jsonRequest("POST", QStringLiteral("/setup/first-admin"), body, deadline);
    return send(std::move(call), Session::None);
}

QCoro::Task<HttpResponse> PagingApi::sendPage(qint64 roomId, qint64 buttonTypeId) const {
    Json body = Json::object();
    body["room_id"] = roomId;
    body["button_type_id"] = buttonTypeId;
    HttpRequest call = jsonRequest("POST", QStringLiteral("/pages"), body, m_timings.actionDeadline);
    return send(std::move(call), Session::Attach);
}

// The page id is in the path and the request has no body, so it is built with request() and
// carries no Content-Type: page 42 gives POST /pages/42/acknowledge.
QCoro::Task<HttpResponse> PagingApi::acknowledge(qint64 pageId) const {
    HttpRequest call =
        request("POST", QStringLiteral("/pages/%1/acknowledge").arg(pageId), m_timings.actionDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::respond(qint64 pageId) const {
    HttpRequest call =
        request("POST", QStringLiteral("/pages/%1/respond").arg(pageId), m_timings.actionDeadline);
    return send(std::move(call), Session::Attach);
}

// Differs from sendPage() in that no room is named in the body.
QCoro::Task<HttpResponse> PagingApi::broadcastAll(qint64 buttonTypeId) const {
    Json body = Json::object();
    body["button_type_id"] = buttonTypeId;
    HttpRequest call =
        jsonRequest("POST", QStringLiteral("/pages/broadcast-all"), body, m_timings.actionDeadline);
    return send(std::move(call), Session::Attach);
}

// The deadline of zero stands for no time limit, so the task can stay pending for as long as the
// connection does; a caller should not make the local snooze wait for it.
QCoro::Task<HttpResponse> PagingApi::snooze(qint64 roomId, int minutes) const {
    Json body = Json::object();
    body["minutes"] = minutes;
    HttpRequest call = jsonRequest("POST", QStringLiteral("/rooms/%1/snooze").arg(roomId), body,
                                   std::chrono::milliseconds(0));
    return send(std::move(call), Session::Attach);
}

// wireStatus goes out as given, so the caller must already have turned its own state into the
// server's word for it.
QCoro::Task<HttpResponse> PagingApi::setRoomStatus(qint64 roomId, const QString &wireStatus) const {
    Json body = Json::object();
    body["status"] = wireStatus.toStdString();
    HttpRequest call =
        jsonRequest("PUT", QStringLiteral("/rooms/%1/status").arg(roomId), body, m_timings.actionDeadline);
    return send(std::move(call), Session::Attach);
}

// Beyond letters, digits and - . _ ~, which Qt leaves alone, the second argument spares ! * ' ( ).
// The rest is escaped: "Tea & 2" becomes "Tea%20%26%202", so the & cannot begin another query
// parameter, and a + becomes %2B rather than being read as a space.
QByteArray PagingApi::encodeNote(const QString &note) {
    return QUrl::toPercentEncoding(note, "!*'()");
}

QCoro::Task<HttpResponse> PagingApi::setRoomNote(qint64 roomId, const QString &note) const {
    // The empty path is a placeholder: request() supplies only the method and deadline, and the
    // URL is replaced below. An empty note still sends "?note=", so the parameter is present.
    // Strict mode repairs nothing, so a base address with characters a URL may not hold gives an
    // invalid URL here.
    HttpRequest put = request("PUT", QString(), m_timings.actionDeadline);
    // Built from its encoded bytes: QUrl must not decode and re-encode the note on the way.
    put.url = QUrl::fromEncoded(m_baseUrl.toUtf8() + "/rooms/" + QByteArray::number(roomId) +
                                    "/note?note=" + encodeNote(note),
                                QUrl::StrictMode);
    return send(std::move(put), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::chatHistory(int limit) const {
    HttpRequest call =
        request("GET", QStringLiteral("/chat/history?limit=%1").arg(limit), m_timings.chatDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::chatSend(const QString &message,
                                              std::optional<qint64> recipientUserId) const {
    // The inner braces make this an object with one key. That matters below, where adding a key by
    // name to an array would throw. Without a recipient the key is left out, not sent as null.
    Json body{{"message", message.toStdString()}};
    if (recipientUserId)
        body["recipient_user_id"] = *recipientUserId;
    HttpRequest call = jsonRequest("POST", QStringLiteral("/chat/send"), body, m_timings.chatDeadline);
    return send(std::move(call), Session::Attach);
}

// Shares the path /pages with sendPage(); the verb tells listing from sending.
QCoro::Task<HttpResponse> PagingApi::pageHistory(int limit) const {
    HttpRequest call =
        request("GET", QStringLiteral("/pages?limit=%1").arg(limit), m_timings.historyDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::analyticsSummary() const {
    HttpRequest call = request("GET", QStringLiteral("/analytics/summary"), m_timings.analyticsDeadline);
    return send(std::move(call), Session::Attach);
}

// Has a deadline of its own, apart from the one shared by the other bridge calls.
QCoro::Task<HttpResponse> PagingApi::bridgeStatus() const {
    HttpRequest call = request("GET", QStringLiteral("/od_bridge/status"), m_timings.bridgeStatusDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::bridgeToday() const {
    HttpRequest call = request("GET", QStringLiteral("/od_bridge/today"), m_timings.bridgeDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::bridgeConfigure(const Json &settings) const {
    HttpRequest call =
        jsonRequest("POST", QStringLiteral("/od_bridge/configure"), settings, m_timings.bridgeDeadline);
    return send(std::move(call), Session::Attach);
}

// The settings to try travel in the body just as in bridgeConfigure(); only the path differs.
QCoro::Task<HttpResponse> PagingApi::bridgeTest(const Json &settings) const {
    HttpRequest call =
        jsonRequest("POST", QStringLiteral("/od_bridge/test"), settings, m_timings.bridgeDeadline);
    return send(std::move(call), Session::Attach);
}

// Goes to /users and sends the display name alone, whereas updateStaff() sends any set of changes
// to /admin/users.
QCoro::Task<HttpResponse> PagingApi::renameUser(qint64 userId, const QString &displayName) const {
    HttpRequest put =
        jsonRequest("PUT", QStringLiteral("/users/%1").arg(userId),
                    Json{{"display_name", displayName.toStdString()}}, m_timings.profileDeadline);
    return send(std::move(put), Session::Attach); // a refusal's reason is shown
}

QCoro::Task<HttpResponse> PagingApi::setupRooms() const {
    HttpRequest call = request("GET", QStringLiteral("/rooms"), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::addRoom(const Json &room) const {
    HttpRequest call = jsonRequest("POST", QStringLiteral("/admin/rooms"), room, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::updateRoom(qint64 roomId, const Json &changes) const {
    HttpRequest call =
        jsonRequest("PUT", QStringLiteral("/admin/rooms/%1").arg(roomId), changes, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::deleteRoom(qint64 roomId) const {
    HttpRequest call =
        request("DELETE", QStringLiteral("/admin/rooms/%1").arg(roomId), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::orderRooms(const QList<qint64> &roomIds) const {
    // Created as an array explicitly, because a default Json is null: an empty list then goes out
    // as {"room_ids":[]}, and rooms 3, 1, 2 as {"room_ids":[3,1,2]}, in the order given.
    Json ids = Json::array();
    for (const qint64 id : roomIds)
        ids.push_back(id);
    HttpRequest call = jsonRequest("POST", QStringLiteral("/admin/rooms/order"), Json{{"room_ids", ids}},
                                   m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

// What the code calls an alert type is a button type on the wire, in this path and in those of the
// three methods that follow.
QCoro::Task<HttpResponse> PagingApi::setupAlertTypes() const {
    HttpRequest call = request("GET", QStringLiteral("/admin/button_types"), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::addAlertType(const Json &type) const {
    HttpRequest call =
        jsonRequest("POST", QStringLiteral("/admin/button_types"), type, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::updateAlertType(qint64 typeId, const Json &changes) const {
    HttpRequest call = jsonRequest("PUT", QStringLiteral("/admin/button_types/%1").arg(typeId), changes,
                                   m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::deleteAlertType(qint64 typeId) const {
    HttpRequest call =
        request("DELETE", QStringLiteral("/admin/button_types/%1").arg(typeId), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::setupStaff() const {
    HttpRequest call = request("GET", QStringLiteral("/admin/users"), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::addStaff(const Json &member) const {
    HttpRequest call = jsonRequest("POST", QStringLiteral("/admin/users"), member, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::updateStaff(qint64 userId, const Json &changes) const {
    HttpRequest call =
        jsonRequest("PUT", QStringLiteral("/admin/users/%1").arg(userId), changes, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::deleteStaff(qint64 userId) const {
    HttpRequest call =
        request("DELETE", QStringLiteral("/admin/users/%1").arg(userId), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::offerUpdate(const Json &offer) const {
    HttpRequest call =
        jsonRequest("POST", QStringLiteral("/admin/offer-update"), offer, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QCoro::Task<HttpResponse> PagingApi::setupDevices() const {
    HttpRequest call = request("GET", QStringLiteral("/admin/devices"), m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

// The device id is text, so it goes in the body, where JSON escapes it, and not in the path like
// the numeric ids.
QCoro::Task<HttpResponse> PagingApi::releaseDevice(const QString &deviceId) const {
    HttpRequest call = jsonRequest("POST", QStringLiteral("/admin/devices/release"),
                                   Json{{"device_id", deviceId.toStdString()}}, m_timings.setupDeadline);
    return send(std::move(call), Session::Attach);
}

QString PagingApi::unreachableText(const HttpResponse &answer) {
    if (answer.refusal || !answer.httpsUrl.isEmpty())
        return answer.error; // it says why nothing was served
    return QStringLiteral("Cannot reach server: %1").arg(answer.error);
}

// A refusal may carry anything as its body, so nothing here is taken for granted: {"detail":"
// Wrong PIN "} gives "Wrong PIN", while a missing detail, one that is a list or object, a body
// that is no object, or a WireError during reading gives "". Callers can therefore test for an
// empty text and fall back on statusText().
QString PagingApi::refusalDetail(const HttpResponse &answer) {
    try {
        const Json body = parseJsonBody(answer.body);
        const auto detail = body.is_object() ? body.find("detail") : body.end();
        if (body.is_object() && detail != body.end() && detail->is_string())
            return jsonText(*detail).trimmed();
    } catch (const WireError &) {
    }
    return {};
}

QString PagingApi::statusText(int status) {
    return QStringLiteral("Server returned %1").arg(status);
}

// The transport is checked first, because a status means something only once the server has
// answered. Success is exactly 200: a 204 would read "Server returned 204", so this does not suit
// an endpoint that answers with another success code.
std::optional<QString> PagingApi::failureText(const HttpResponse &answer) {
    if (!answer.answered())
        return unreachableText(answer);
    if (answer.status != 200)
        return statusText(answer.status);
    return std::nullopt;
}
