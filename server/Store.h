#pragma once
// The practice's data in one SQLite file: rooms, alert types, staff, sessions, pages, chat and
// which user each device id belongs to.
// Rooms and alert types are few and read on every page and every connection, so they are also
// held in memory and written through. Every statement is prepared with bound values.

#include "Credentials.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace mendora::server {

struct Room {
    qint64 id = 0;
    QString name;
    QString description;
    QString color;
    QString status = QStringLiteral("available");
    std::optional<qint64> statusSince;
    QString stickyNote;
    int position = 0;
    std::optional<qint64> snoozeUntil;
};

struct AlertType {
    qint64 id = 0;
    QString label;
    QString color;
    QString icon;
    int position = 0;
    int escalateAfter = kDefaultEscalateAfter; // seconds an open page waits before each escalation; 0: never
    static constexpr int kDefaultEscalateAfter = 300;
};

struct User {
    qint64 id = 0;
    QString username;
    QString displayName;
    PinHash pin;
    bool isAdmin = false; // may set up the practice: rooms, alert types, staff, devices, updates
};

struct Page {
    qint64 id = 0;
    qint64 roomId = 0;
    QString roomName;
    QString roomColor;
    qint64 buttonTypeId = 0;
    QString label;
    QString color;
    qint64 createdAt = 0;
    std::optional<qint64> acknowledgedAt;
    bool broadcast = false;
    std::optional<qint64> firstResponseAt; // the first "On my way"
    // When a newer page of the room took its place while it was still open: closed then, never
    // cleared, and no response time of its own.
    std::optional<qint64> replacedAt;
};

/// @brief One "On my way" to a page: who answered and when.
struct PageResponse {
    qint64 userId = 0;
    QString displayName;
    qint64 at = 0;
};

struct ChatMessage {
    qint64 id = 0;
    qint64 userId = 0;
    QString userName;
    QString displayName;
    QString message;
    qint64 recipientUserId = 0; // 0: to everyone
    qint64 createdAt = 0;
};

/// @brief Thrown when a write would break a uniqueness rule (a second room of the same name).
class Conflict : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Store {
  public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool open(const QString &filePath, QString *error);
    [[nodiscard]] bool isEmpty() const; // no rooms, no alert types and no staff yet

    /// @brief Runs fn inside one transaction; rolls back when it throws.
    void transaction(const std::function<void()> &fn);

    // Rooms, in board order.
    [[nodiscard]] const QList<Room> &rooms() const { return m_rooms; }
    [[nodiscard]] const Room *room(qint64 id) const;
    Room addRoom(const QString &name, const QString &color, const QString &description);
    void saveRoom(const Room &room); // name, description, colour, status, note, snooze
    void deleteRoom(qint64 id);
    /// The board's order: ids lists every room once, first to last.
    void orderRooms(const QList<qint64> &ids);

    // Alert types, in board order.
    [[nodiscard]] const QList<AlertType> &alertTypes() const { return m_types; }
    [[nodiscard]] const AlertType *alertType(qint64 id) const;
    AlertType addAlertType(const QString &label, const QString &color, const QString &icon,
                           int escalateAfter = AlertType::kDefaultEscalateAfter);
    void saveAlertType(const AlertType &type);
    void deleteAlertType(qint64 id);

    // Staff.
    [[nodiscard]] QList<User> users() const;
    [[nodiscard]] std::optional<User> user(qint64 id) const;
    [[nodiscard]] std::optional<User> userByName(const QString &username) const; // any letter case
    User addUser(const QString &username, const QString &displayName, const PinHash &pin,
                 bool isAdmin = false);
    [[nodiscard]] int adminCount() const;
    void saveUser(const User &user);
    void deleteUser(qint64 id);

    // Sessions, by token digest.
    void addSession(const QByteArray &digest, qint64 userId, qint64 now, qint64 expiresAt);
    /// @brief The user of a live session; renews the session when it has run past half its lifetime.
    [[nodiscard]] std::optional<qint64> sessionUser(const QByteArray &digest, qint64 now, qint64 lifetime);
    void endSessions(qint64 userId);

    // Pages.
    qint64 addPage(Page &page); // fills page.id; stores the page as given, history included
    [[nodiscard]] std::optional<Page> page(qint64 id) const;
    /// @brief The room's open pages (neither cleared nor replaced), oldest first.
    [[nodiscard]] QList<Page> openPages(qint64 roomId) const;
    /// @brief Closes the room's open pages as replaced at `at` (a newer page takes their place);
    /// returns them as they are now.
    QList<Page> replaceOpenPages(qint64 roomId, qint64 at);
    void acknowledge(qint64 pageId, qint64 at);
    /// @brief The newest open page of every room.
    [[nodiscard]] QList<Page> activePages() const;
    [[nodiscard]] QList<Page> recentPages(int limit, qint64 since) const; // newest first
    [[nodiscard]] QList<Page> pagesSince(qint64 since) const;             // oldest first
    /// @brief Records a responder's "On my way"; false when this user has answered the page already.
    bool addResponse(qint64 pageId, const PageResponse &response);
    /// @brief The page's responders, first first.
    [[nodiscard]] QList<PageResponse> responses(qint64 pageId) const;

    // Chat.
    qint64 addChat(ChatMessage &msg);
    /// @brief The newest `limit` messages that userId may read, oldest first.
    [[nodiscard]] QList<ChatMessage> chatFor(qint64 userId, int limit) const;

    // Devices: a device id belongs to the user whose session registered it first.
    [[nodiscard]] std::optional<qint64> deviceOwner(const QString &deviceId) const;
    /// @brief Binds the id to the user, whoever held it before (the PC's latest sign-in).
    void assignDevice(const QString &deviceId, qint64 userId, qint64 now);
    /// @brief Frees the id for whoever registers it next; false when it belonged to nobody.
    bool releaseDevice(const QString &deviceId);
    struct BoundDevice {
        QString deviceId;
        qint64 userId = 0;
        qint64 lastSeen = 0;
    };
    /// Every device id that belongs to a user, the most recently seen first.
    [[nodiscard]] QList<BoundDevice> boundDevices() const;

    // Settings (small texts such as the bridge configuration).
    [[nodiscard]] std::optional<QString> setting(const QString &key) const;
    void setSetting(const QString &key, const QString &value);

  private:
    void loadBoard();
    QSqlDatabase db() const;

    QString m_connection;
    QList<Room> m_rooms;
    QList<AlertType> m_types;
};

} // namespace mendora::server
