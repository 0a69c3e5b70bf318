#pragma once
// mendora-server: HTTP routes and the live WebSocket channel (/ws) on one port, over the Store.
// Every accepted action is answered over HTTP and sent as an event to the connected clients.

#include "Bridge.h"
#include "Escalations.h"
#include "Json.h"
#include "ServerOptions.h"
#include "Store.h"
#include "TlsIdentity.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QTcpSocket;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace mendora::server {

class LiveHub;

class PagingServer : public QAbstractHttpServer {
    Q_OBJECT
  public:
    explicit PagingServer(ServerOptions options, QObject *parent = nullptr);
    ~PagingServer() override;

    /// @brief Opens (or creates) the data folder and store, seeds the demo practice when asked and
    /// the store is empty, and listens. Port 0 picks a free port.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString adminToken() const { return m_adminToken; }
    [[nodiscard]] QString adminTokenPath() const;
    [[nodiscard]] bool seededDemo() const { return m_seededDemo; }
    /// The certificate and key of HTTPS and WSS; none when the server speaks plain HTTP.
    [[nodiscard]] const std::optional<TlsIdentity> &tls() const { return m_tls; }
    /// The one-time code the first administrator's creation needs; empty once the practice has one.
    [[nodiscard]] QString setupCode() const { return m_setupCode; }

    [[nodiscard]] Store &store() { return *m_store; }
    [[nodiscard]] Bridge &bridge() { return *m_bridge; }
    [[nodiscard]] LiveHub &hub() { return *m_hub; }
    /// The discovery responder, or nullptr when discovery is off or its port was taken.
    [[nodiscard]] class DiscoveryResponder *discovery() const { return m_discovery; }
    [[nodiscard]] const ServerOptions &options() const { return m_options; }
    // How busy sign-in is: PIN checks not yet answered, names with recent wrong PINs remembered.
    [[nodiscard]] int pinChecksInFlight() const { return m_pinChecksInFlight; }
    [[nodiscard]] int loginFailureEntries() const { return int(m_loginFailures.size()); }
    [[nodiscard]] qint64 now() const;

    // Used by the live channel.
    [[nodiscard]] Json initEvent() const;
    [[nodiscard]] std::vector<Json> snoozeEvents() const;
    [[nodiscard]] std::optional<User> userForToken(const QString &token) const;
    /// @brief Stores a staff chat message and sends it as CHAT to those who may read it.
    ChatMessage postChat(const User &from, const QString &text, qint64 recipientUserId);

    // Board changes made by the routes and by the Open Dental bridge alike.
    /// @brief Stores a page for the room and sends PAGE; the room's page still open is closed as
    /// replaced, and a running snooze of the room ends.
    Page raisePage(const Room &room, const AlertType &type);
    /// @brief Tells every client that these pages, replaced by a newer page of their room, are closed.
    void announceReplaced(const QList<Page> &replaced);
    /// @brief Sends PAGE_ESCALATED for every open page whose escalation time has come round again
    /// (a timer calls it every second; tests call it after moving the clock).
    void checkEscalations();
    [[nodiscard]] const Escalations &escalations() const { return m_escalations; }
    /// @brief Stores the room's sticky note and sends STICKY_NOTE.
    Room setRoomNote(Room room, const QString &note);
    /// @brief The alert type the bridge pages a seated patient with ("Patient Seated", any letter
    /// case), added to the board when the practice has none.
    AlertType seatedAlertType();

    // JSON shapes shared by answers and events.
    [[nodiscard]] static Json roomJson(const Room &room);
    [[nodiscard]] static Json buttonTypeJson(const AlertType &type);
    [[nodiscard]] static Json pageJson(const Page &page);
    [[nodiscard]] static Json chatJson(const ChatMessage &msg);
    [[nodiscard]] static Json respondersJson(const QList<PageResponse> &responses);
    [[nodiscard]] Json buttonTypesJson() const;

  protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

  private:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray body;
        const QHttpServerRequest *raw = nullptr;
        QTcpSocket *socket = nullptr;
        std::vector<qint64> ids; // the {id} parts of the path, in order
        // The signed-in user whose session the request carries; empty on an open route without one,
        // and on a signed-in route only when older clients are let in without a session.
        std::optional<User> user;
        [[nodiscard]] QByteArray header(const char *name) const;
    };
    struct Reply {
        int status = 200;
        Json body;
        bool deferred = false; // the handler answers later through sendReply
        int retryAfter = 0;    // seconds, sent as Retry-After when set
        static Reply later() { return Reply{200, nullptr, true}; }
    };
    using Handler = std::function<Reply(Request &)>;
    /// Who may call a route: anyone (the sign-in path), a signed-in user, or the administrator
    /// (whose token each admin route checks itself).
    enum class Access { Open, SignedIn, Admin };
    struct Route {
        QByteArray method;
        QStringList pattern;
        Access access;
        Handler handler;
    };

    void route(const char *method, const char *path, Access access, Handler handler);
    void addBoardRoutes();
    void addSignInRoutes();
    void addChatRoutes();
    void addAdminRoutes();
    void addSetupRoutes();
    /// A fresh setup code while the practice has no administrator, none once it has one.
    void refreshSetupCode();
    void sendReply(QTcpSocket *socket, const Reply &reply, bool head, bool close,
                   const QByteArray &allow = {});
    void finishDeferred(QPointer<QTcpSocket> socket, const QByteArray &method, const QString &path,
                        qint64 startedMs, const Reply &reply);
    bool loadOrCreateAdminToken(QString *error);
    void requireAdmin(const Request &req) const;
    [[nodiscard]] User requireSession(const Request &req) const;
    /// @brief The user a signed-in route runs for. Without a token only when older clients are let in
    /// (nullopt then); a token that is sent must always be valid.
    [[nodiscard]] std::optional<User> signedInCaller(const Request &req) const;
    [[nodiscard]] int queryLimit(const Request &req, int fallback, int maximum) const;
    [[nodiscard]] Room roomOr404(qint64 id) const;

    void announceAlertTypes();
    void connectBridge();

    void finishLogin(QPointer<QTcpSocket> socket, const QString &username, bool known, bool pinMatched,
                     const QString &address, qint64 startedMs);
    void noteLoginFailure(const QString &key, qint64 now);

    // Snoozes run on timers, one per room, and survive a restart through the store.

    void startSnoozeTimer(qint64 roomId, qint64 remainingMs);
    void clearSnooze(qint64 roomId, bool announce);
    void restoreSnoozes();
    /// Open pages go on escalating after a restart from where their age and their answers leave them.
    void restoreEscalations();
    /// The escalation time of a page's alert type, in ms (0 when it never escalates).
    [[nodiscard]] qint64 escalationInterval(const Page &page) const;

    ServerOptions m_options;
    std::unique_ptr<Store> m_store;
    QThreadPool *m_pinPool = nullptr; // PIN checks run here: PBKDF2 must not stall paging
    Bridge *m_bridge = nullptr;
    LiveHub *m_hub = nullptr;
    class DiscoveryResponder *m_discovery = nullptr;
    std::vector<Route> m_routes;
    QHash<qint64, QTimer *> m_snoozeTimers;
    Escalations m_escalations;
    QTimer *m_escalationTimer = nullptr;
    struct LoginFailures {
        int count = 0;
        qint64 since = 0;
        qint64 lockedUntil = 0;
    };
    mutable QHash<QString, LoginFailures> m_loginFailures;
    int m_pinChecksInFlight = 0;
    QHash<QString, int> m_pinChecksByAddress;
    QString m_adminToken;
    QString m_setupCode;
    int m_wrongSetupCodes = 0;
    std::optional<TlsIdentity> m_tls;
    quint16 m_port = 0;
    bool m_seededDemo = false;
};

} // namespace mendora::server
