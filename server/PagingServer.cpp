#include "PagingServer.h"

#include "DemoPractice.h"
#include "Discovery.h"
#include "LiveHub.h"
#include "PortListener.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>

// Info is the lowest level logged by default, so the line written for each request shows without
// any logging rules.
Q_LOGGING_CATEGORY(lcServer, "mendora.server", QtInfoMsg)

namespace mendora::server {

namespace {

// A status without a case still gives a well-formed status line, with the word "Status" in it;
// clients act on the number.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// handleRequest compares these names byte for byte with the ones given to route(), so both must be
// in upper case.
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        case QHttpServerRequest::Method::Connect:
            return "CONNECT";
        case QHttpServerRequest::Method::Trace:
            return "TRACE";
        default:
            return "UNKNOWN";
    }
}

// Accepts ASCII digits only: no sign, blank or other script's digits. Eighteen digits reach at
// most 999,999,999,999,999,999, which fits a qint64 (about 9.2 times 10 to the 18th), so the
// conversion cannot overflow. "007" gives 7. When it returns false, *out is left as it was.
bool parseId(const QString &segment, qint64 *out) {
    if (segment.isEmpty() || segment.size() > 18)
        return false;
    for (QChar ch : segment)
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
    *out = segment.toLongLong();
    return true;
}

} // namespace

PagingServer::PagingServer(ServerOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_store(std::make_unique<Store>()) {
    // now() calls the clock without checking it, so an empty one has to be replaced here.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_pinPool = new QThreadPool(this);
    // One worker more than a client address may keep busy: one flooding computer never holds them all.
    m_pinPool->setMaxThreadCount(std::max(1, m_options.maxPinChecksPerAddress) + 1);
    // The order of registration counts: handleRequest takes the first route that fits both path
    // and method.
    addBoardRoutes();
    addSignInRoutes();
    addChatRoutes();
    addAdminRoutes();
    addSetupRoutes();
}

PagingServer::~PagingServer() {
    m_pinPool->waitForDone(); // their answers are queued to us; let them finish first
    // The hub exists only once start() has got that far; a server that never started or failed
    // early has none to close.
    if (m_hub)
        m_hub->closeAll();
}

qint64 PagingServer::now() const {
    return m_options.clock();
}

QString PagingServer::adminTokenPath() const {
    return QDir(m_options.dataDir).filePath(QStringLiteral("admin-token"));
}

// Keeps the token of an earlier run, so scripts that hold it go on working after a restart. A file
// that is missing, unreadable or too short leads to a new token, and the old one is no longer
// accepted.
bool PagingServer::loadOrCreateAdminToken(QString *error) {
    QFile existing(adminTokenPath());
    if (existing.open(QIODevice::ReadOnly)) {
        m_adminToken = QString::fromLatin1(existing.readAll()).trimmed();
        // The size is taken after trimming, so the newline written at the end of the file does not
        // count towards the 32.
        if (m_adminToken.size() >= 32)
            return true;
    }
    m_adminToken = randomToken(32);
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write never
    // leaves half a token under the real name.
    QSaveFile file(adminTokenPath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(adminTokenPath(), file.errorString());
        return false;
    }
    // The rights are narrowed before the token goes in, so it is not written to a file that others
    // may read. They are set again on the final path after the commit.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(m_adminToken.toLatin1() + '\n');
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(adminTokenPath(), file.errorString());
        return false;
    }
    QFile::setPermissions(adminTokenPath(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool PagingServer::start(const QHostAddress &address, quint16 port, QString *error) {
    if (!QDir().mkpath(m_options.dataDir)) {
        if (error)
            *error = QStringLiteral("cannot create the data folder %1").arg(m_options.dataDir);
        return false;
    }
    QFile::setPermissions(m_options.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!m_store->open(QDir(m_options.dataDir).filePath(QStringLiteral("mendora.sqlite")), error))
        return false;
    if (!loadOrCreateAdminToken(error))
        return false;
    try {
        if (m_options.demo && m_store->isEmpty()) {
            seedDemoPractice(*m_store, m_options.pinIterations, now());
            m_seededDemo = true;
        }
        if (m_options.demo && m_store->adminCount() == 0)
            if (auto first = m_store->userByName(demoStaff().front().username)) {
                first->isAdmin = true; // the demo's practice manager
                m_store->saveUser(*first);
            }
        refreshSetupCode();
    } catch (const std::exception &e) {
        if (error)
            *error = QStringLiteral("cannot seed the demo practice: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    m_bridge = new Bridge(*m_store, m_options.dataDir, m_options.demo,
                          BridgeTiming{m_options.bridgeSecond, m_options.bridgeConnectTimeout,
                                       m_options.bridgeReadTimeout, m_options.bridgePollDeadline,
                                       m_options.bridgeTestDeadline},
                          m_options.clock, this);
    if (m_options.demo)
        m_bridge->seedDemo(demoOperatoryMap());
    m_hub = new LiveHub(*this);
    connectBridge();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            if (auto socket = nextPendingWebSocketConnection())
                m_hub->accept(std::move(socket));
    });
    restoreSnoozes();
    restoreEscalations();
    m_escalationTimer = new QTimer(this);
    connect(m_escalationTimer, &QTimer::timeout, this, [this] {
        try {
            checkEscalations();
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "escalation check failed:" << e.what();
        }
    });
    m_escalationTimer->start(int(m_options.escalationCheck.count()));

    if (m_options.tls) {
        m_tls = m_options.tlsCertificateFile.isEmpty()
                    ? ownTlsIdentity(m_options.dataDir, QSysInfo::machineHostName(), address, error)
                    : tlsIdentityFromFiles(m_options.tlsCertificateFile, m_options.tlsKeyFile, error);
        if (!m_tls)
            return false;
    }
    auto *tcp = new PortListener(m_options.maxBodyBytes + 16 * 1024,
                                 m_tls ? std::optional(m_tls->serverConfiguration()) : std::nullopt, this);
    if (!tcp->listen(address, port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(tcp->errorString());
        delete tcp;
        return false;
    }
    bind(tcp);
    m_port = tcp->serverPort();
    if (m_options.discovery) {
        const QString name = m_options.serverName.trimmed().isEmpty() ? QSysInfo::machineHostName()
                                                                      : m_options.serverName.trimmed();
        m_discovery = new DiscoveryResponder(name, m_options.discoveryAnswersPerSecond, this);
        if (m_tls)
            m_discovery->setTls(m_tls->fingerprint());
        QString why;
        if (!m_discovery->start(address, m_port, &why)) {
            // HTTP still serves: clients can always type the address.
            qCWarning(lcServer).noquote()
                << "discovery is off: cannot listen on UDP port" << m_port << "-" << why;
            delete m_discovery;
            m_discovery = nullptr;
        }
    }
    return true;
}

// A header that is missing and one that is empty both come back as an empty array, so callers test
// with isEmpty().
QByteArray PagingServer::Request::header(const char *name) const {
    return raw->value(QByteArray(name));
}

// The pattern is cut into segments once, here. Empty segments are dropped, in the pattern as in
// the request's path, so leading, trailing and doubled slashes make no difference. A segment
// written {id} matches a number, which lands in req.ids.
void PagingServer::route(const char *method, const char *path, Access access, Handler handler) {
    m_routes.push_back(Route{QByteArray(method),
                             QString::fromLatin1(path).split(QLatin1Char('/'), Qt::SkipEmptyParts), access,
                             std::move(handler)});
}

void PagingServer::sendReply(QTcpSocket *socket, const Reply &reply, bool head, bool close,
                             const QByteArray &allow) {
    // A reply without a body goes out as {}, so clients can parse every answer as JSON.
    const QByteArray body = reply.body.is_null() ? QByteArray("{}") : dumpBytes(reply.body);
    QByteArray out;
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // The length is that of the full body even for HEAD, where the body itself is left out further
    // down: HTTP wants the same headers as for GET.
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    if (!allow.isEmpty())
        out += "Allow: " + allow + "\r\n";
    if (reply.retryAfter > 0)
        out += "Retry-After: " + QByteArray::number(reply.retryAfter) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!head)
        out += body;
    socket->write(out);
    // disconnectFromHost() sends what is still buffered before it closes, so the answer written
    // just above is not lost.
    if (close)
        socket->disconnectFromHost();
}

bool PagingServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    QElapsedTimer timer;
    timer.start();
    if (m_options.onRequest)
        m_options.onRequest(request);
    socket->setProperty("mdPending", 0);
    if (socket->property("mdRejected").toBool())
        return true; // already answered 413 and closing

    const QString path = request.url().path();
    const QByteArray upgrade = request.value("upgrade");
    if (!upgrade.isEmpty()) {
        // An upgrade is handed to the WebSocket server only when we claim it and write nothing; the
        // live hub reads the session from the handshake then.
        if (upgrade.compare("websocket", Qt::CaseInsensitive) == 0 && path == QLatin1String("/ws")) {
            qCInfo(lcServer).noquote() << "HTTP" << request.remoteAddress().toString() << "GET /ws upgrade";
            return true;
        }
        return false; // missingHandler answers 404, then QtHttpServer closes the connection
    }

    QByteArray method = methodName(request.method());
    const bool head = method == "HEAD";
    if (head)
        method = "GET";
    const bool close = request.value("connection").compare("close", Qt::CaseInsensitive) == 0;

    Request req;
    req.method = method;
    req.path = path;
    // Read the query as form encoding, like browsers and mainstream servers: '+' is a space there,
    // while an encoded plus (%2B) stays a plus.
    QString query = request.url().query(QUrl::FullyEncoded);
    query.replace(QLatin1Char('+'), QLatin1String("%20"));
    req.query = QUrlQuery(query);
    req.body = request.body();
    req.raw = &request;
    req.socket = socket;

    Reply reply;
    QByteArray allow;
    try {
        if (req.body.size() > m_options.maxBodyBytes)
            throw HttpError(
                413, QStringLiteral("Request body too large (limit %1 bytes)").arg(m_options.maxBodyBytes));
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const Route *match = nullptr;
        QList<QByteArray> allowed;
        for (const Route &r : m_routes) {
            if (r.pattern.size() != parts.size())
                continue;
            std::vector<qint64> ids;
            bool ok = true;
            for (qsizetype i = 0; i < parts.size() && ok; ++i) {
                if (r.pattern[i] == QLatin1String("{id}")) {
                    qint64 id = 0;
                    ok = parseId(parts[i], &id);
                    ids.push_back(id);
                } else {
                    ok = r.pattern[i] == parts[i];
                }
            }
            if (!ok)
                continue;
            if (r.method != method) {
                if (!allowed.contains(r.method))
                    allowed.append(r.method);
                continue;
            }
            match = &r;
            req.ids = std::move(ids);
            break;
        }
        if (!match) {
            if (!allowed.isEmpty()) {
                allow = allowed.join(", ");
                throw HttpError(405, QStringLiteral("Method %1 is not allowed here")
                                         .arg(QString::fromLatin1(methodName(request.method()))));
            }
            throw HttpError(404, QStringLiteral("No such route: %1").arg(path.left(200)));
        }
        if (match->access == Access::SignedIn) {
            req.user = signedInCaller(req);
        } else if (match->access == Access::Open) {
            const QString token = QString::fromLatin1(req.header("x-md-session")).trimmed();
            req.user = userForToken(token); // an open route only says more to a signed-in caller
        }
        reply = match->handler(req);
    } catch (const HttpError &e) {
        reply = Reply{e.status(), Json{{"detail", e.what()}}};
    } catch (const Conflict &) {
        reply = Reply{409, Json{{"detail", "That name is already in use"}}};
    } catch (const std::exception &e) {
        qCWarning(lcServer) << "internal error:" << e.what();
        reply = Reply{500, Json{{"detail", "Internal server error"}}};
    }

    if (reply.deferred) {
        qCInfo(lcServer).noquote() << "HTTP" << request.remoteAddress().toString() << method << path
                                   << "(answer pending)";
        return true;
    }
    sendReply(socket, reply, head, close, allow);
    qCInfo(lcServer).noquote() << "HTTP" << request.remoteAddress().toString() << methodName(request.method())
                               << path << "->" << reply.status
                               << QStringLiteral("(%1 ms)").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1);
    return true;
}

// Sends an answer that was worked out after handleRequest had returned. The QPointer turns null
// once the socket is deleted, and the state check catches one that still exists but is closing.
// startedMs must come from the system clock, since it is compared with that and not with now().
void PagingServer::finishDeferred(QPointer<QTcpSocket> socket, const QByteArray &method, const QString &path,
                                  qint64 startedMs, const Reply &reply) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        qCInfo(lcServer).noquote() << "HTTP" << method << path << "client left before the answer";
        return;
    }
    sendReply(socket, reply, false, false);
    qCInfo(lcServer).noquote() << "HTTP" << socket->peerAddress().toString() << method << path << "->"
                               << reply.status
                               << QStringLiteral("(%1 ms)").arg(QDateTime::currentMSecsSinceEpoch() -
                                                                startedMs);
}

// Reached when handleRequest returns false, which it does for upgrades other than a WebSocket on
// /ws. The connection is closed, because the client expected to change protocol on it.
void PagingServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    qCInfo(lcServer).noquote() << "HTTP" << request.remoteAddress().toString() << request.url().path()
                               << "upgrade refused -> 404";
    sendReply(socket, Reply{404, Json{{"detail", "No WebSocket here; use /ws"}}}, false, true);
}

// Two ways in: the admin token, or the session of a user who is an administrator. A token that was
// sent decides alone, so a wrong one gives 403 even beside a valid administrator's session. 401
// means that nothing usable was sent, 403 that the caller is not allowed.
void PagingServer::requireAdmin(const Request &req) const {
    QByteArray given = req.header("x-md-admin");
    const QByteArray auth = req.header("authorization");
    if (given.isEmpty() && auth.startsWith("Bearer "))
        given = auth.mid(7).trimmed();
    if (!given.isEmpty()) {
        // Digests are compared in place of the tokens, and in constant time, so the time taken
        // does not tell how much of a guess was right.
        if (!constantTimeEquals(tokenDigest(QString::fromLatin1(given)), tokenDigest(m_adminToken)))
            throw HttpError(403, QStringLiteral("Wrong admin token"));
        return;
    }
    if (req.header("x-md-session").trimmed().isEmpty())
        throw HttpError(
            401, QStringLiteral("Sign in as an administrator, or send the admin token (header X-MD-Admin)"));
    if (!requireSession(req).isAdmin)
        throw HttpError(403, QStringLiteral("Only an administrator can change the practice's setup"));
}

// Makes a new code as long as the practice has no administrator, and drops it once there is one.
// Each new code replaces the last and sets the count of wrong tries back to 0.
void PagingServer::refreshSetupCode() {
    if (m_store->adminCount() > 0) {
        m_setupCode.clear();
        return;
    }
    // Read off the server's screen and typed in by hand: no letters that look like digits.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    // Twelve characters with a dash before the fifth and the ninth, as in ABCD-EFGH-JKLM.
    for (int i = 0; i < 12; ++i) {
        if (i > 0 && i % 4 == 0)
            code += u'-';
        // sizeof counts the closing zero byte too, so 33 less 1 leaves the 32 characters, and
        // bounded(32) yields an index from 0 to 31. The system generator is used because the code
        // is a secret.
        code += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]);
    }
    m_setupCode = code;
    m_wrongSetupCodes = 0;
}

User PagingServer::requireSession(const Request &req) const {
    const QString token = QString::fromLatin1(req.header("x-md-session")).trimmed();
    if (token.isEmpty())
        throw HttpError(401, QStringLiteral("Sign in first (no session token)"));
    const auto user = userForToken(token);
    if (!user)
        throw HttpError(401, QStringLiteral("Session expired or unknown; sign in again"));
    return *user;
}

// With allowUnauthenticatedChanges on, a request without a session token passes with no user, so
// handlers must cope with an empty req.user. A token that is sent but not valid is still refused
// with 401.
std::optional<User> PagingServer::signedInCaller(const Request &req) const {
    if (m_options.allowUnauthenticatedChanges && req.header("x-md-session").trimmed().isEmpty())
        return std::nullopt;
    return requireSession(req);
}

// Never refuses by itself: an empty, overlong, unknown or expired token and a user who is gone all
// give an empty result, and the caller decides what that means. The store is asked for the token's
// digest, not for the token.
std::optional<User> PagingServer::userForToken(const QString &token) const {
    if (token.isEmpty() || token.size() > 256)
        return std::nullopt;
    const auto userId = m_store->sessionUser(tokenDigest(token), now(), m_options.sessionLifetime.count());
    if (!userId)
        return std::nullopt;
    return m_store->user(*userId);
}

// Without the parameter the fallback is returned as it is. A value that is present must be right:
// "limit=", 0, -5, "ten" or anything above the maximum is answered with 400 and not quietly
// adjusted.
int PagingServer::queryLimit(const Request &req, int fallback, int maximum) const {
    if (!req.query.hasQueryItem(QStringLiteral("limit")))
        return fallback;
    bool ok = false;
    const int limit = req.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1 || limit > maximum)
        throw HttpError(400, QStringLiteral("\"limit\" must be a whole number from 1 to %1").arg(maximum));
    return limit;
}

// Returns a copy, so a handler can change it and save it without touching the store's own room
// before that.
Room PagingServer::roomOr404(qint64 id) const {
    const Room *room = m_store->room(id);
    if (!room)
        throw HttpError(404, QStringLiteral("Unknown room %1").arg(id));
    return *room;
}

// A running snooze is not among these fields; clients learn of it from the SNOOZE events.
Json PagingServer::roomJson(const Room &room) {
    return Json{{"id", room.id},
                {"name", str(room.name)},
                {"description", str(room.description)},
                {"color", str(room.color)},
                {"status", str(room.status)},
                {"status_since", isoOrNull(room.statusSince)},
                {"sticky_note", str(room.stickyNote)}};
}

Json PagingServer::buttonTypeJson(const AlertType &type) {
    return Json{{"id", type.id},
                {"label", str(type.label)},
                {"color", str(type.color)},
                {"icon", type.icon.isEmpty() ? Json(nullptr) : Json(str(type.icon))},
                {"escalate_after", type.escalateAfter}};
}

Json PagingServer::buttonTypesJson() const {
    Json list = Json::array();
    for (const AlertType &t : m_store->alertTypes())
        list.push_back(buttonTypeJson(t));
    return list;
}

Json PagingServer::pageJson(const Page &page) {
    Json response = nullptr;
    if (page.acknowledgedAt)
        response = std::round(double(*page.acknowledgedAt - page.createdAt) / 100.0) / 10.0;
    Json onMyWay = nullptr;
    if (page.firstResponseAt)
        onMyWay = std::round(double(*page.firstResponseAt - page.createdAt) / 100.0) / 10.0;
    return Json{{"id", page.id},
                {"page_id", page.id},
                {"room_id", page.roomId},
                {"room", str(page.roomName)},
                {"button_type_id", page.buttonTypeId},
                {"type", str(page.label)},
                {"color", str(page.color)},
                {"created_at", str(isoTime(page.createdAt))},
                {"acknowledged", page.acknowledgedAt.has_value()},
                {"acknowledged_at", isoOrNull(page.acknowledgedAt)},
                {"response_seconds", response},
                {"broadcast", page.broadcast},
                {"first_response_at", isoOrNull(page.firstResponseAt)},
                {"first_response_seconds", onMyWay},
                {"replaced", page.replacedAt.has_value()},
                {"replaced_at", isoOrNull(page.replacedAt)}};
}

Json PagingServer::respondersJson(const QList<PageResponse> &responses) {
    Json list = Json::array();
    for (const PageResponse &r : responses)
        list.push_back(Json{{"user_id", r.userId},
                            {"display_name", str(r.displayName)},
                            {"responded_at", str(isoTime(r.at))}});
    return list;
}

Json PagingServer::chatJson(const ChatMessage &msg) {
    return Json{{"id", msg.id},
                {"user_id", msg.userId},
                {"user_name", str(msg.userName)},
                {"display_name", str(msg.displayName)},
                {"message", str(msg.message)},
                {"recipient_user_id", msg.recipientUserId},
                {"created_at", str(isoTime(msg.createdAt))}};
}

Json PagingServer::initEvent() const {
    Json rooms = Json::array();
    for (const Room &r : m_store->rooms())
        rooms.push_back(roomJson(r));
    Json active = Json::array();
    // The room's name is read from the room as it is now, while label and color are those stored
    // with the page when it was raised.
    for (const Page &p : m_store->activePages()) {
        const Room *room = m_store->room(p.roomId);
        if (!room)
            continue; // the room left the board
        active.push_back(Json{{"page_id", p.id},
                              {"room_id", p.roomId},
                              {"room", str(room->name)},
                              {"button_type_id", p.buttonTypeId},
                              {"type", str(p.label)},
                              {"color", str(p.color)},
                              {"timestamp", str(isoTime(p.createdAt))},
                              {"escalation_level", m_escalations.level(p.id)},
                              {"responders", respondersJson(m_store->responses(p.id))}});
    }
    // What this server adds to the board's events: a client shows "On my way" only where it is answered.
    return Json{{"event", "INIT"},
                {"rooms", rooms},
                {"button_types", buttonTypesJson()},
                {"active_pages", active},
                {"server_time", str(isoTime(now()))},
                {"features", Json::array({"responses", "escalation"})}};
}

// Reports a room only when it has both an end time and a timer that will end the snooze, so a
// client is not told of one that nothing would clear.
std::vector<Json> PagingServer::snoozeEvents() const {
    std::vector<Json> out;
    for (const Room &r : m_store->rooms())
        if (r.snoozeUntil && m_snoozeTimers.contains(r.id))
            out.push_back(Json{{"event", "SNOOZE"},
                               {"room_id", r.id},
                               {"room", str(r.name)},
                               {"snooze_until", str(isoTime(*r.snoozeUntil))}});
    return out;
}

ChatMessage PagingServer::postChat(const User &from, const QString &text, qint64 recipientUserId) {
    ChatMessage msg;
    msg.userId = from.id;
    msg.userName = from.username;
    msg.displayName = from.displayName;
    msg.message = text;
    msg.recipientUserId = recipientUserId;
    msg.createdAt = now();
    // Saved before the event is built, so a message that cannot be stored is never shown to
    // anyone, and chatJson reads the message after the store has had it.
    m_store->addChat(msg);
    Json event{{"event", "CHAT"}};
    const Json fields = chatJson(msg);
    for (const auto &[key, value] : fields.items())
        event[key] = value;
    event["ts"] = str(isoTime(msg.createdAt));
    // A private message goes to the sender as well as the recipient, so it also shows on the
    // sender's own screens. A recipient of 0 means everyone.
    if (recipientUserId > 0)
        m_hub->sendToUsers(event, from.id, recipientUserId);
    else
        m_hub->broadcast(event);
    return msg;
}

Page PagingServer::raisePage(const Room &room, const AlertType &type) {
    Page page;
    page.roomId = room.id;
    page.roomName = room.name;
    page.roomColor = room.color;
    page.buttonTypeId = type.id;
    page.label = type.label;
    page.color = type.color;
    page.createdAt = now();
    QList<Page> replaced;
    m_store->transaction([&] {
        replaced = m_store->replaceOpenPages(room.id, page.createdAt);
        m_store->addPage(page);
    });
    m_escalations.watch(page.id, room.id, page.createdAt, qint64(type.escalateAfter) * 1000, page.createdAt);
    if (room.snoozeUntil)
        clearSnooze(room.id, true); // a new page is not covered by the old snooze
    m_hub->broadcast(Json{{"event", "PAGE"},
                          {"page_id", page.id},
                          {"room_id", page.roomId},
                          {"room", str(page.roomName)},
                          {"button_type_id", page.buttonTypeId},
                          {"type", str(page.label)},
                          {"color", str(page.color)},
                          {"timestamp", str(isoTime(page.createdAt))}});
    announceReplaced(replaced);
    return page;
}

void PagingServer::announceReplaced(const QList<Page> &replaced) {
    // Sent as ACK, which every client already takes to mean "no longer waiting": each board has
    // put the newer page in its place, and its alert log stops showing the older one as pending.
    for (const Page &p : replaced)
        m_hub->broadcast(Json{{"event", "ACK"},
                              {"page_id", p.id},
                              {"room_id", p.roomId},
                              {"room", str(p.roomName)},
                              {"acknowledged_at", nullptr},
                              {"replaced", true},
                              {"replaced_at", isoOrNull(p.replacedAt)}});
}

// Works on its own copy of the room and saves it before the broadcast; if saving throws, no client
// hears of a note that was not kept.
Room PagingServer::setRoomNote(Room room, const QString &note) {
    room.stickyNote = note;
    m_store->saveRoom(room);
    m_hub->broadcast(
        Json{{"event", "STICKY_NOTE"}, {"room_id", room.id}, {"room", str(room.name)}, {"note", str(note)}});
    return room;
}

void PagingServer::announceAlertTypes() {
    m_hub->broadcast(
        Json{{"event", "CONFIG_UPDATE"}, {"type", "button_types"}, {"button_types", buttonTypesJson()}});
}

// The type is found by its label, ignoring case. If it has been renamed or deleted, the next
// seated patient adds it again, and clients get the new list before the page that uses it.
AlertType PagingServer::seatedAlertType() {
    const QString label = QStringLiteral("Patient Seated");
    for (const AlertType &t : m_store->alertTypes())
        if (t.label.compare(label, Qt::CaseInsensitive) == 0)
            return t;
    const AlertType added =
        m_store->addAlertType(label, QStringLiteral("#00897B"), QStringLiteral("event_seat"));
    qCInfo(lcServer).noquote() << "bridge: added the alert type" << label << "for its seated pages";
    announceAlertTypes();
    return added;
}

void PagingServer::connectBridge() {
    // What the bridge reads becomes board changes the same way the clients' own requests do, so every
    // client hears of them as STICKY_NOTE and PAGE.
    connect(m_bridge, &Bridge::roomNoteWanted, this, [this](qint64 roomId, const QString &note) {
        try {
            // A note that has not changed is skipped, so a bridge that reports the same text again
            // causes no write and no broadcast.
            if (const Room *room = m_store->room(roomId); room && room->stickyNote != note)
                setRoomNote(*room, note);
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "bridge: cannot set the note:" << e.what();
        }
    });
    connect(m_bridge, &Bridge::seatedPageWanted, this, [this](qint64 roomId) {
        try {
            if (const Room *room = m_store->room(roomId)) {
                // Copied because the pointer leads into the store, and the calls below may write
                // to it: an alert type can be added and the room saved again when its snooze is
                // cleared.
                const Room target = *room;
                raisePage(target, seatedAlertType());
            }
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "bridge: cannot page the seated patient:" << e.what();
        }
    });
    // Started last, so no signal is sent before its slot is connected.
    m_bridge->start();
}

// Each room has at most one timer; a second call restarts it, so the newest end time counts. The
// timeout holds only the room's id and looks the room up again, since it may have changed or gone
// by then.
void PagingServer::startSnoozeTimer(qint64 roomId, qint64 remainingMs) {
    QTimer *timer = m_snoozeTimers.value(roomId);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, roomId] {
            try {
                clearSnooze(roomId, true);
            } catch (const std::exception &e) {
                qCWarning(lcServer) << "snooze expiry failed:" << e.what();
            }
        });
        m_snoozeTimers.insert(roomId, timer);
    }
    // QTimer takes an int, at most 2,147,483,647 ms or nearly 25 days, so longer times are cut to
    // that. A negative rest becomes 0 and fires on the next turn of the event loop.
    timer->start(int(std::clamp<qint64>(remainingMs, 0, std::numeric_limits<int>::max())));
}

void PagingServer::clearSnooze(qint64 roomId, bool announce) {
    // This may be running from the timer's own timeout, so the timer is taken out of the map now
    // but deleted later, once its signal has returned.
    if (QTimer *timer = m_snoozeTimers.take(roomId)) {
        timer->stop();
        timer->deleteLater();
    }
    const Room *room = m_store->room(roomId);
    // A room that is gone or not snoozed ends here, so calling this twice does not announce the
    // end twice.
    if (!room || !room->snoozeUntil)
        return;
    Room updated = *room;
    updated.snoozeUntil.reset();
    m_store->saveRoom(updated);
    if (announce) {
        qCInfo(lcServer).noquote() << "snooze of" << updated.name << "over";
        m_hub->broadcast(Json{{"event", "SNOOZE_CLEAR"}, {"room_id", roomId}, {"room", str(updated.name)}});
    }
}

void PagingServer::restoreSnoozes() {
    const qint64 t = now();
    // snoozeMinute is how many milliseconds a snoozed minute really lasts. At 60,000 the scale is
    // 1; at 1,000 a rest of 300,000 ms becomes a timer of about 5,000 ms.
    const double scale = double(m_options.snoozeMinute.count()) / 60000.0;
    for (const Room &r : m_store->rooms()) {
        if (!r.snoozeUntil)
            continue;
        if (*r.snoozeUntil <= t) {
            // Ran out while the server was down. It is cleared without a broadcast, as no client
            // can be connected yet.
            Room updated = r;
            updated.snoozeUntil.reset();
            m_store->saveRoom(updated);
        } else {
            startSnoozeTimer(r.id, qint64(double(*r.snoozeUntil - t) * scale));
        }
    }
}

// In milliseconds. The result is 0 for an announcement and for a page whose alert type no longer
// exists.
qint64 PagingServer::escalationInterval(const Page &page) const {
    if (page.broadcast) // an announcement to every room, not a room waiting for help
        return 0;
    const AlertType *type = m_store->alertType(page.buttonTypeId);
    return type ? qint64(type->escalateAfter) * 1000 : 0;
}

// Rebuilds from the store what m_escalations held in memory before the restart, since the watch
// itself starts out empty.
void PagingServer::restoreEscalations() {
    const qint64 t = now();
    for (const Page &page : m_store->activePages()) {
        m_escalations.watch(page.id, page.roomId, page.createdAt, escalationInterval(page), t);
        const QList<PageResponse> answers = m_store->responses(page.id);
        // The pause is counted from the last answer in the list, not from the restart, so
        // restarting does not lengthen it.
        if (!answers.isEmpty())
            m_escalations.holdUntil(page.id, answers.constLast().at + m_options.responsePause.count());
        // A full interval is added to the end of the snooze: one that ends at 10:00 with an
        // interval of 2 minutes holds the page until 10:02.
        if (const Room *room = m_store->room(page.roomId); room && room->snoozeUntil)
            m_escalations.holdUntil(page.id, *room->snoozeUntil + escalationInterval(page));
    }
}

void PagingServer::checkEscalations() {
    const qint64 t = now();
    for (const Escalations::Due &due : m_escalations.takeDue(t)) {
        const auto page = m_store->page(due.pageId);
        if (!page || page->acknowledgedAt || page->replacedAt || !m_store->room(page->roomId)) {
            m_escalations.forget(due.pageId);
            continue;
        }
        qCInfo(lcServer).noquote() << "page" << page->id << "in" << page->roomName << "escalated to level"
                                   << due.level << "after" << due.waitedMs / 1000 << "s";
        m_hub->broadcast(Json{{"event", "PAGE_ESCALATED"},
                              {"page_id", page->id},
                              {"room_id", page->roomId},
                              {"room", str(page->roomName)},
                              {"button_type_id", page->buttonTypeId},
                              {"type", str(page->label)},
                              {"color", str(page->color)},
                              {"level", due.level},
                              {"waited_seconds", due.waitedMs / 1000},
                              {"escalated_at", str(isoTime(t))}});
    }
}

} // namespace mendora::server
