#pragma once

#include "core/Timings.h"
#include "net/HttpClient.h"
#include "net/WireReaders.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/// @brief The one client of the paging server: one typed call per endpoint, each with its time
/// limit. Every call but those of the sign-in path carries the signed-in user's session (header
/// "X-MD-Session", read from the keychain as the request leaves), because the server answers only
/// signed-in staff. An https:// address works as an http:// one does; which certificate is taken
/// is ServerTrust's to decide.
///
/// A cheap value: copy it into a coroutine. No call keeps a reference to the object once it has
/// returned its task, so a screen may close while a request is on its way.
class PagingApi {
  public:
    PagingApi(QString baseUrl, const Timings &timings) : m_baseUrl(std::move(baseUrl)), m_timings(timings) {}

    [[nodiscard]] const QString &baseUrl() const { return m_baseUrl; }
    /// Sends this session instead of the keychain's: for a screen that holds the session it signed
    /// in with (the chat).
    void useSession(const QString &token) { m_session = token; }

    // The sign-in path, answered without a session.
    /// GET /rooms, its body unread: does a paging server answer at this address?
    [[nodiscard]] QCoro::Task<HttpResponse> probe() const;
    /// GET /rooms: the rooms a PC can stand in.
    [[nodiscard]] QCoro::Task<HttpResponse> rooms() const;
    /// GET /users/list: the staff.
    [[nodiscard]] QCoro::Task<HttpResponse> users(std::chrono::milliseconds deadline) const;
    /// POST /users/login: name and PIN exchanged for a session.
    [[nodiscard]] QCoro::Task<HttpResponse> login(const QString &username, const QString &pin,
                                                  const QString &displayName,
                                                  std::chrono::milliseconds deadline) const;

    /// GET /setup: {"needs_admin"}, whether the practice still needs its first administrator.
    [[nodiscard]] QCoro::Task<HttpResponse> setupState(std::chrono::milliseconds deadline) const;
    /// POST /setup/first-admin: the first administrator, made with the setup code the server printed.
    [[nodiscard]] QCoro::Task<HttpResponse> createFirstAdmin(const QString &setupCode,
                                                             const QString &username,
                                                             const QString &displayName, const QString &pin,
                                                             std::chrono::milliseconds deadline) const;

    // The board.
    [[nodiscard]] QCoro::Task<HttpResponse> sendPage(qint64 roomId, qint64 buttonTypeId) const;
    [[nodiscard]] QCoro::Task<HttpResponse> acknowledge(qint64 pageId) const;
    /// POST /pages/{id}/respond: "On my way" to the page.
    [[nodiscard]] QCoro::Task<HttpResponse> respond(qint64 pageId) const;
    [[nodiscard]] QCoro::Task<HttpResponse> broadcastAll(qint64 buttonTypeId) const;
    /// No time limit: the snooze holds on this PC whatever the server says.
    [[nodiscard]] QCoro::Task<HttpResponse> snooze(qint64 roomId, int minutes) const;
    [[nodiscard]] QCoro::Task<HttpResponse> setRoomStatus(qint64 roomId, const QString &wireStatus) const;
    [[nodiscard]] QCoro::Task<HttpResponse> setRoomNote(qint64 roomId, const QString &note) const;
    /// A note as a URL query value: everything but letters, digits and - _ . ! ~ * ' ( ) is
    /// percent-encoded from its UTF-8 bytes, so any text (an empty one too) arrives unchanged.
    [[nodiscard]] static QByteArray encodeNote(const QString &note);

    // Chat.
    [[nodiscard]] QCoro::Task<HttpResponse> chatHistory(int limit) const;
    /// POST /chat/send; recipientUserId only when one colleague is addressed.
    [[nodiscard]] QCoro::Task<HttpResponse> chatSend(const QString &message,
                                                     std::optional<qint64> recipientUserId) const;

    // The other screens.
    [[nodiscard]] QCoro::Task<HttpResponse> pageHistory(int limit) const;
    [[nodiscard]] QCoro::Task<HttpResponse> analyticsSummary() const;
    [[nodiscard]] QCoro::Task<HttpResponse> bridgeStatus() const;
    [[nodiscard]] QCoro::Task<HttpResponse> bridgeToday() const;
    [[nodiscard]] QCoro::Task<HttpResponse> bridgeConfigure(const Json &settings) const;
    [[nodiscard]] QCoro::Task<HttpResponse> bridgeTest(const Json &settings) const;
    /// PUT /users/{id}; the answer's body is not read.
    [[nodiscard]] QCoro::Task<HttpResponse> renameUser(qint64 userId, const QString &displayName) const;

    // Practice Setup, for administrators: the server answers 403 to anyone else.
    /// GET /rooms with the session: every room whole.
    [[nodiscard]] QCoro::Task<HttpResponse> setupRooms() const;
    [[nodiscard]] QCoro::Task<HttpResponse> addRoom(const Json &room) const;
    [[nodiscard]] QCoro::Task<HttpResponse> updateRoom(qint64 roomId, const Json &changes) const;
    [[nodiscard]] QCoro::Task<HttpResponse> deleteRoom(qint64 roomId) const;
    /// POST /admin/rooms/order: the board's order, every room's id once, first to last.
    [[nodiscard]] QCoro::Task<HttpResponse> orderRooms(const QList<qint64> &roomIds) const;
    /// GET /admin/button_types: the alert types with their icons.
    [[nodiscard]] QCoro::Task<HttpResponse> setupAlertTypes() const;
    [[nodiscard]] QCoro::Task<HttpResponse> addAlertType(const Json &type) const;
    [[nodiscard]] QCoro::Task<HttpResponse> updateAlertType(qint64 typeId, const Json &changes) const;
    [[nodiscard]] QCoro::Task<HttpResponse> deleteAlertType(qint64 typeId) const;
    /// GET /admin/users: the staff with their administrator flag.
    [[nodiscard]] QCoro::Task<HttpResponse> setupStaff() const;
    [[nodiscard]] QCoro::Task<HttpResponse> addStaff(const Json &member) const;
    [[nodiscard]] QCoro::Task<HttpResponse> updateStaff(qint64 userId, const Json &changes) const;
    [[nodiscard]] QCoro::Task<HttpResponse> deleteStaff(qint64 userId) const;
    /// GET /admin/devices: the connected devices and every device id that belongs to a user.
    [[nodiscard]] QCoro::Task<HttpResponse> setupDevices() const;
    /// POST /admin/devices/release: the device id no longer belongs to its user.
    [[nodiscard]] QCoro::Task<HttpResponse> releaseDevice(const QString &deviceId) const;
    /// POST /admin/offer-update: {"version", "notes", "client_url"} to every connected client.
    [[nodiscard]] QCoro::Task<HttpResponse> offerUpdate(const Json &offer) const;

    /// The session header's value for the live link's handshake ("" when nobody is signed in).
    [[nodiscard]] static QCoro::Task<QString> sessionToken();

    // How a failed request reads on screen, where a screen says no more than this.
    /// "Cannot reach server: {transport error}"; a certificate refused or a server that answers only
    /// over HTTPS says that alone.
    [[nodiscard]] static QString unreachableText(const HttpResponse &answer);
    /// "Server returned {status}".
    [[nodiscard]] static QString statusText(int status);
    /// One of the two above, or none when the answer is a 200.
    [[nodiscard]] static std::optional<QString> failureText(const HttpResponse &answer);
    /// The server's reason for a refusal: the answer's "detail" text, trimmed; "" when it gives none.
    [[nodiscard]] static QString refusalDetail(const HttpResponse &answer);
    /// "This server only answers over HTTPS: use {address} as the server address."
    [[nodiscard]] static QString httpsOnlyText(const QString &httpsUrl);
    /// A server that serves only HTTPS answers a plain request with 400 and the address to use
    /// ("https_url"): such an answer reads as none (its httpsUrl and error set), since the request
    /// went unserved. Only an https:// address on the host that was asked counts.
    [[nodiscard]] static HttpResponse readHttpsRefusal(HttpResponse answer, const QUrl &asked);

  private:
    enum class Session { None, Attach };
    [[nodiscard]] HttpRequest request(const QByteArray &method, const QString &path,
                                      std::chrono::milliseconds deadline) const;
    [[nodiscard]] HttpRequest jsonRequest(const QByteArray &method, const QString &path, const Json &body,
                                          std::chrono::milliseconds deadline) const;
    /// Sends with the session attached when asked; the sending itself is static, so that nothing of
    /// *this is used once the request is on its way.
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request, Session session) const;
    [[nodiscard]] static QCoro::Task<HttpResponse> sendWith(HttpRequest request, Session session,
                                                            std::optional<QString> token);

    QString m_baseUrl;
    Timings m_timings;
    std::optional<QString> m_session;
};
