#include "Store.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace mendora::server {

namespace {

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS rooms(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
    " description TEXT NOT NULL DEFAULT '', color TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'available',"
    " status_since INTEGER, sticky_note TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL DEFAULT 0,"
    " snooze_until INTEGER)",
    "CREATE TABLE IF NOT EXISTS button_types(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " label TEXT NOT NULL UNIQUE, color TEXT NOT NULL, icon TEXT NOT NULL DEFAULT '',"
    " position INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " username TEXT NOT NULL UNIQUE COLLATE NOCASE, display_name TEXT NOT NULL,"
    " pin_salt BLOB NOT NULL, pin_hash BLOB NOT NULL, pin_iterations INTEGER NOT NULL,"
    " is_admin INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS sessions(token_digest BLOB PRIMARY KEY, user_id INTEGER NOT NULL,"
    " created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS pages(id INTEGER PRIMARY KEY AUTOINCREMENT, room_id INTEGER NOT NULL,"
    " room_name TEXT NOT NULL, room_color TEXT NOT NULL, button_type_id INTEGER NOT NULL,"
    " label TEXT NOT NULL, color TEXT NOT NULL, created_at INTEGER NOT NULL, acknowledged_at INTEGER,"
    " broadcast INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS pages_by_time ON pages(created_at)",
    "CREATE TABLE IF NOT EXISTS chat(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
    " user_name TEXT NOT NULL, display_name TEXT NOT NULL, message TEXT NOT NULL,"
    " recipient_user_id INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices(device_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
    " last_seen INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS page_responses(page_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " display_name TEXT NOT NULL, responded_at INTEGER NOT NULL, PRIMARY KEY(page_id, user_id))",
};

constexpr int kDevicesPerUser = 32; // past this a user's longest-unseen PC gives up its id

// Conflict derives from std::runtime_error, so a caller that tells the two apart has to catch
// Conflict first.
[[noreturn]] void fail(const QSqlQuery &q) {
    const QSqlError err = q.lastError();
    // Either result code, or the word UNIQUE in the database's message, counts as a uniqueness
    // clash.
    if (err.nativeErrorCode() == QLatin1String("2067") || err.nativeErrorCode() == QLatin1String("1555") ||
        err.databaseText().contains(QLatin1String("UNIQUE")))
        throw Conflict(err.databaseText().toStdString());
    throw std::runtime_error(("database: " + err.text()).toStdString());
}

void run(QSqlQuery &q) {
    if (!q.exec())
        fail(q);
}

// The placeholders are positional: callers must call addBindValue() in the order of the question
// marks, and a value used twice in the SQL is bound twice.
QSqlQuery prepared(const QSqlDatabase &db, const char *sql) {
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(sql)))
        fail(q);
    return q;
}

// A null QString binds as SQL NULL; texts are stored as texts, empty ones included.
QVariant text(const QString &s) {
    // Most of the columns written this way are NOT NULL, where a NULL would fail the insert; in a
    // WHERE clause, a comparison with NULL would match no row.
    return QVariant(s.isNull() ? QStringLiteral("") : s);
}

// An empty optional becomes a typed null variant, which is stored as SQL NULL; 0 stays a real
// value.
QVariant optValue(const std::optional<qint64> &v) {
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
}

// The NULL test has to come first, because toLongLong() turns a null into 0 and "not set" would
// read as time 0.
std::optional<qint64> optFrom(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

const char *const kPageColumns =
    "id, room_id, room_name, room_color, button_type_id, label, color, created_at, acknowledged_at, "
    "broadcast,"
    " (SELECT MIN(responded_at) FROM page_responses r WHERE r.page_id = pages.id), replaced_at";

// A page is open while nobody has cleared it and no newer page of its room has taken its place.
#define MENDORA_PAGE_OPEN "acknowledged_at IS NULL AND replaced_at IS NULL"

Page pageFrom(const QSqlQuery &q) {
    Page p;
    p.id = q.value(0).toLongLong();
    p.roomId = q.value(1).toLongLong();
    p.roomName = q.value(2).toString();
    p.roomColor = q.value(3).toString();
    p.buttonTypeId = q.value(4).toLongLong();
    p.label = q.value(5).toString();
    p.color = q.value(6).toString();
    p.createdAt = q.value(7).toLongLong();
    p.acknowledgedAt = optFrom(q.value(8));
    p.broadcast = q.value(9).toInt() != 0;
    p.firstResponseAt = optFrom(q.value(10));
    p.replacedAt = optFrom(q.value(11));
    return p;
}

// Indexes follow kUserColumns.
User userFrom(const QSqlQuery &q) {
    User u;
    u.id = q.value(0).toLongLong();
    u.username = q.value(1).toString();
    u.displayName = q.value(2).toString();
    u.pin.salt = q.value(3).toByteArray();
    u.pin.hash = q.value(4).toByteArray();
    u.pin.iterations = q.value(5).toInt();
    u.isAdmin = q.value(6).toInt() != 0;
    return u;
}

// Indexes follow the column list written out in chatFor().
ChatMessage chatFrom(const QSqlQuery &q) {
    ChatMessage m;
    m.id = q.value(0).toLongLong();
    m.userId = q.value(1).toLongLong();
    m.userName = q.value(2).toString();
    m.displayName = q.value(3).toString();
    m.message = q.value(4).toString();
    m.recipientUserId = q.value(5).toLongLong();
    m.createdAt = q.value(6).toLongLong();
    return m;
}

const char *const kUserColumns = "id, username, display_name, pin_salt, pin_hash, pin_iterations, is_admin";

/// Files made by an earlier version get a column added later, with its default in every row;
/// true when it was added now.
bool addColumn(QSqlQuery &q, const char *table, const char *column, const char *declaration) {
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
        fail(q);
    bool present = false;
    while (!present && q.next())
        present = q.value(1).toString() == QLatin1String(column);
    q.finish(); // a statement left reading the table would lock it for the changes that follow
    if (present)
        return false;
    if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration))))
        fail(q);
    return true;
}

/// Pages are closed as replaced when a newer page of their room comes in. Earlier versions left
/// them open until the newer page was cleared, and then closed them with it: so a page of an
/// earlier file that was still open when the next page of its room was raised is marked replaced
/// at that next page's time, and loses the clear it was given with the newer page.
void addReplacedPages(QSqlDatabase &d) {
    if (!d.transaction())
        throw std::runtime_error("database: cannot begin a transaction");
    try {
        QSqlQuery q(d);
        if (addColumn(q, "pages", "replaced_at", "INTEGER")) {
            for (const char *sql : {
                     "UPDATE pages SET replaced_at = later.next_at FROM (SELECT id, LEAD(created_at) OVER"
                     " (PARTITION BY room_id ORDER BY created_at, id) AS next_at FROM pages) AS later"
                     " WHERE later.id = pages.id AND later.next_at IS NOT NULL"
                     " AND (pages.acknowledged_at IS NULL OR later.next_at < pages.acknowledged_at)",
                     "UPDATE pages SET acknowledged_at = NULL WHERE replaced_at IS NOT NULL",
                 })
                if (!q.exec(QString::fromLatin1(sql)))
                    fail(q);
        }
        // The open pages of a room are looked up on every page, clear and connection; replaced
        // pages stay in the file for good and are kept out of that index.
        for (const char *sql : {"DROP INDEX IF EXISTS pages_open",
                                "CREATE INDEX IF NOT EXISTS pages_waiting ON pages(room_id, id)"
                                " WHERE " MENDORA_PAGE_OPEN})
            if (!q.exec(QString::fromLatin1(sql)))
                fail(q);
    } catch (...) {
        d.rollback();
        throw;
    }
    if (!d.commit()) {
        d.rollback();
        throw std::runtime_error("database: commit failed");
    }
}

} // namespace

// Qt keeps connections in a registry by name; the UUID gives each Store its own, so two of them in
// one process don't replace each other's connection.
Store::Store() : m_connection(QStringLiteral("mendora-server-") + QUuid::createUuid().toString()) {}

Store::~Store() {
    {
        // This handle has to be gone before removeDatabase() runs, hence the inner block; Qt
        // otherwise warns that the connection is still in use. If open() was not called, the
        // handle is invalid and isOpen() is false.
        QSqlDatabase d = QSqlDatabase::database(m_connection, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase Store::db() const {
    // Passing false keeps the lookup from opening the connection by itself, so a closed one shows
    // up as a failing statement.
    return QSqlDatabase::database(m_connection, false);
}

bool Store::open(const QString &filePath, QString *error) {
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    d.setDatabaseName(filePath);
    if (!d.open()) {
        if (error)
            *error = d.lastError().text();
        return false;
    }
    // The file holds PIN hashes and the bridge password: readable by the owner only.
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
    try {
        QSqlQuery q(d);
        // WAL with NORMAL sync: a committed page survives a crash or restart of the process, and
        // commits cost no fsync each, which keeps paging fast on an ordinary front-desk PC.
        for (const char *pragma :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000"}) {
            if (!q.exec(QString::fromLatin1(pragma)))
                fail(q);
        }
        for (const char *sql : kSchema) {
            if (!q.exec(QString::fromLatin1(sql)))
                fail(q);
        }
        addColumn(q, "users", "is_admin", "INTEGER NOT NULL DEFAULT 0"); // everyone staff
        addColumn(q, "button_types", "escalate_after", "INTEGER NOT NULL DEFAULT 300");
        addReplacedPages(d);
        loadBoard();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Rooms and alert types are judged by the lists in memory, so the answer means something only
// after open() has loaded them.
bool Store::isEmpty() const {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM users")) || !q.next())
        fail(q);
    return m_rooms.isEmpty() && m_types.isEmpty() && q.value(0).toLongLong() == 0;
}

// Whatever fn throws is passed on unchanged after the rollback, so a Conflict from inside still
// reaches the caller as a Conflict.
void Store::transaction(const std::function<void()> &fn) {
    QSqlDatabase d = db();
    // SQLite has no nested BEGIN: a call from within fn, orderRooms() included, ends up here and
    // throws, which rolls back the outer transaction too unless fn catches it.
    if (!d.transaction())
        throw std::runtime_error("database: cannot begin a transaction");
    // QList shares its data until one side changes, so these copies cost little. The first change
    // to a list in fn then moves it to new storage, so a pointer from room() or alertType() taken
    // earlier no longer follows the list.
    const QList<Room> rooms = m_rooms;
    const QList<AlertType> types = m_types;
    try {
        fn();
    } catch (...) {
        d.rollback();
        m_rooms = rooms; // the memory copy follows the rollback
        m_types = types;
        throw;
    }
    // A failed commit can leave the transaction open, so it is rolled back explicitly; otherwise
    // the next BEGIN would fail.
    if (!d.commit()) {
        d.rollback();
        m_rooms = rooms;
        m_types = types;
        throw std::runtime_error("database: commit failed");
    }
}

// Replaces both lists with what the file holds. Sorting by position, with id to settle ties, puts
// the highest position last, which addRoom() and addAlertType() count on.
void Store::loadBoard() {
    m_rooms.clear();
    m_types.clear();
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT id, name, description, color, status, status_since, sticky_note,"
                               " position, snooze_until FROM rooms ORDER BY position, id")))
        fail(q);
    while (q.next()) {
        Room r;
        r.id = q.value(0).toLongLong();
        r.name = q.value(1).toString();
        r.description = q.value(2).toString();
        r.color = q.value(3).toString();
        r.status = q.value(4).toString();
        r.statusSince = optFrom(q.value(5));
        r.stickyNote = q.value(6).toString();
        r.position = q.value(7).toInt();
        r.snoozeUntil = optFrom(q.value(8));
        m_rooms.append(r);
    }
    if (!q.exec(QStringLiteral("SELECT id, label, color, icon, position, escalate_after FROM button_types"
                               " ORDER BY position, id")))
        fail(q);
    while (q.next()) {
        AlertType t;
        t.id = q.value(0).toLongLong();
        t.label = q.value(1).toString();
        t.color = q.value(2).toString();
        t.icon = q.value(3).toString();
        t.position = q.value(4).toInt();
        t.escalateAfter = q.value(5).toInt();
        m_types.append(t);
    }
}

// The pointer goes into m_rooms: use it before the next call that adds, saves, deletes or reorders
// rooms, and copy the Room to keep it. An unknown id gives nullptr.
const Room *Store::room(qint64 id) const {
    for (const Room &r : m_rooms)
        if (r.id == id)
            return &r;
    return nullptr;
}

// A name already in use throws Conflict from run(), before the list is touched.
Room Store::addRoom(const QString &name, const QString &color, const QString &description) {
    Room r;
    r.name = name;
    r.color = color;
    r.description = description;
    // One past the last room, not the number of rooms: with positions 1, 2 and 5 the new room gets
    // 6, so gaps left by deletions do no harm.
    r.position = m_rooms.isEmpty() ? 1 : m_rooms.constLast().position + 1;
    QSqlQuery q = prepared(db(), "INSERT INTO rooms(name, description, color, status, sticky_note, position)"
                                 " VALUES(?, ?, ?, 'available', '', ?)");
    q.addBindValue(text(r.name));
    q.addBindValue(text(r.description));
    q.addBindValue(text(r.color));
    q.addBindValue(r.position);
    run(q);
    // The id exists only after the insert, so it is filled in before the room joins the list and
    // is returned.
    r.id = q.lastInsertId().toLongLong();
    m_rooms.append(r);
    return r;
}

// Position is not in the UPDATE, yet the whole Room replaces the one in memory. Start from a copy
// of the held room, so that the list and the file keep the same position. An id that matches no
// room changes nothing and raises no error.
void Store::saveRoom(const Room &room) {
    QSqlQuery q = prepared(db(), "UPDATE rooms SET name = ?, description = ?, color = ?, status = ?,"
                                 " status_since = ?, sticky_note = ?, snooze_until = ? WHERE id = ?");
    q.addBindValue(text(room.name));
    q.addBindValue(text(room.description));
    q.addBindValue(text(room.color));
    q.addBindValue(text(room.status));
    q.addBindValue(optValue(room.statusSince));
    q.addBindValue(text(room.stickyNote));
    q.addBindValue(optValue(room.snoozeUntil));
    q.addBindValue(room.id);
    run(q);
    for (Room &r : m_rooms)
        if (r.id == room.id)
            r = room;
}

// Pages keep their own copy of the room's name and colour, so they stay in the table and remain
// readable after the room is gone.
void Store::deleteRoom(qint64 id) {
    QSqlQuery q = prepared(db(), "DELETE FROM rooms WHERE id = ?");
    q.addBindValue(id);
    run(q);
    m_rooms.removeIf([id](const Room &r) { return r.id == id; });
}

// Positions become 1 to n in the order given: ids 7, 3, 5 store 1, 2 and 3. It opens its own
// transaction, so it must not be called from within transaction().
void Store::orderRooms(const QList<qint64> &ids) {
    transaction([&] {
        for (int i = 0; i < ids.size(); ++i) {
            QSqlQuery q = prepared(db(), "UPDATE rooms SET position = ? WHERE id = ?");
            q.addBindValue(i + 1);
            q.addBindValue(ids[i]);
            run(q);
        }
    });
    // Done after the commit, so a failed update leaves the old order in memory. The ids must cover
    // all rooms: indexOf() gives -1 for one left out, which would put it at position 0 here while
    // the file keeps its old number.
    for (Room &r : m_rooms)
        r.position = int(ids.indexOf(r.id)) + 1;
    std::stable_sort(m_rooms.begin(), m_rooms.end(),
                     [](const Room &a, const Room &b) { return a.position < b.position; });
}

// As with room(), the pointer lasts until the alert types next change.
const AlertType *Store::alertType(qint64 id) const {
    for (const AlertType &t : m_types)
        if (t.id == id)
            return &t;
    return nullptr;
}

AlertType Store::addAlertType(const QString &label, const QString &color, const QString &icon,
                              int escalateAfter) {
    AlertType t;
    t.label = label;
    t.color = color;
    t.icon = icon;
    t.escalateAfter = escalateAfter;
    // As in addRoom(), one past the last type's position.
    t.position = m_types.isEmpty() ? 1 : m_types.constLast().position + 1;
    QSqlQuery q = prepared(
        db(), "INSERT INTO button_types(label, color, icon, position, escalate_after) VALUES(?, ?, ?, ?, ?)");
    q.addBindValue(text(t.label));
    q.addBindValue(text(t.color));
    q.addBindValue(text(t.icon));
    q.addBindValue(t.position);
    q.addBindValue(t.escalateAfter);
    run(q);
    t.id = q.lastInsertId().toLongLong();
    m_types.append(t);
    return t;
}

// As in saveRoom(), the position is not written but is taken over in memory, so pass a changed
// copy of the held type.
void Store::saveAlertType(const AlertType &type) {
    QSqlQuery q = prepared(
        db(), "UPDATE button_types SET label = ?, color = ?, icon = ?, escalate_after = ? WHERE id = ?");
    q.addBindValue(text(type.label));
    q.addBindValue(text(type.color));
    q.addBindValue(text(type.icon));
    q.addBindValue(type.escalateAfter);
    q.addBindValue(type.id);
    run(q);
    for (AlertType &t : m_types)
        if (t.id == type.id)
            t = type;
}

// Pages carry their own label and colour, so those of a deleted type still display as they were
// raised.
void Store::deleteAlertType(qint64 id) {
    QSqlQuery q = prepared(db(), "DELETE FROM button_types WHERE id = ?");
    q.addBindValue(id);
    run(q);
    m_types.removeIf([id](const AlertType &t) { return t.id == id; });
}

// Users are not mirrored in memory; each call reads the table, and the returned values are copies
// that saveUser() must write back.
QList<User> Store::users() const {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT %1 FROM users ORDER BY id").arg(QLatin1String(kUserColumns))))
        fail(q);
    QList<User> out;
    while (q.next())
        out.append(userFrom(q));
    return out;
}

std::optional<User> Store::user(qint64 id) const {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(QLatin1String(kUserColumns)));
    q.addBindValue(id);
    run(q);
    if (!q.next())
        return std::nullopt;
    return userFrom(q);
}

std::optional<User> Store::userByName(const QString &username) const {
    QSqlQuery q(db());
    // NOCASE treats A to Z and a to z as equal, and other letters as distinct. The username
    // column's UNIQUE rule compares the same way, so at most one row matches.
    q.prepare(QStringLiteral("SELECT %1 FROM users WHERE username = ? COLLATE NOCASE")
                  .arg(QLatin1String(kUserColumns)));
    q.addBindValue(text(username));
    run(q);
    if (!q.next())
        return std::nullopt;
    return userFrom(q);
}

// A username that differs from an existing one just in ASCII case throws Conflict.
User Store::addUser(const QString &username, const QString &displayName, const PinHash &pin, bool isAdmin) {
    QSqlQuery q =
        prepared(db(), "INSERT INTO users(username, display_name, pin_salt, pin_hash, pin_iterations,"
                       " is_admin) VALUES(?, ?, ?, ?, ?, ?)");
    q.addBindValue(text(username));
    q.addBindValue(text(displayName));
    q.addBindValue(pin.salt);
    q.addBindValue(pin.hash);
    q.addBindValue(pin.iterations);
    q.addBindValue(isAdmin ? 1 : 0);
    run(q);
    User u;
    u.id = q.lastInsertId().toLongLong();
    u.username = username;
    u.displayName = displayName;
    u.pin = pin;
    u.isAdmin = isAdmin;
    return u;
}

int Store::adminCount() const {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM users WHERE is_admin <> 0")) || !q.next())
        fail(q);
    return q.value(0).toInt();
}

// Writes all fields, so pass a complete User, PIN hash included. Sessions are left alone: after a
// PIN change they go on until they expire or endSessions() is called.
void Store::saveUser(const User &user) {
    QSqlQuery q = prepared(db(), "UPDATE users SET username = ?, display_name = ?, pin_salt = ?,"
                                 " pin_hash = ?, pin_iterations = ?, is_admin = ? WHERE id = ?");
    q.addBindValue(text(user.username));
    q.addBindValue(text(user.displayName));
    q.addBindValue(user.pin.salt);
    q.addBindValue(user.pin.hash);
    q.addBindValue(user.pin.iterations);
    q.addBindValue(user.isAdmin ? 1 : 0);
    q.addBindValue(user.id);
    run(q);
}

void Store::endSessions(qint64 userId) {
    QSqlQuery q = prepared(db(), "DELETE FROM sessions WHERE user_id = ?");
    q.addBindValue(userId);
    run(q);
}

// Nothing cascades in the schema, so sessions and devices are removed by hand, and the user last.
// These are three separate statements; wrap the call in transaction() if they must succeed or fail
// together. Chat messages and page responses stay, with the names stored in them.
void Store::deleteUser(qint64 id) {
    endSessions(id);
    QSqlQuery devices = prepared(db(), "DELETE FROM devices WHERE user_id = ?");
    devices.addBindValue(id);
    run(devices);
    QSqlQuery d = prepared(db(), "DELETE FROM users WHERE id = ?");
    d.addBindValue(id);
    run(d);
}

void Store::addSession(const QByteArray &digest, qint64 userId, qint64 now, qint64 expiresAt) {
    // Expired rows are cleared whenever a session is added, which keeps the table from growing
    // without end. The test <= now is the exact opposite of the > now in sessionUser(), so a row
    // is either live or due for removal.
    QSqlQuery purge = prepared(db(), "DELETE FROM sessions WHERE expires_at <= ?");
    purge.addBindValue(now);
    run(purge);
    QSqlQuery q = prepared(db(), "INSERT INTO sessions(token_digest, user_id, created_at, expires_at)"
                                 " VALUES(?, ?, ?, ?)");
    q.addBindValue(digest);
    q.addBindValue(userId);
    q.addBindValue(now);
    q.addBindValue(expiresAt);
    run(q);
}

// now and lifetime must be in the unit used for expires_at. The join to users means that a session
// without its user counts as no session.
std::optional<qint64> Store::sessionUser(const QByteArray &digest, qint64 now, qint64 lifetime) {
    QSqlQuery q =
        prepared(db(), "SELECT s.user_id, s.expires_at FROM sessions s JOIN users u ON u.id = s.user_id"
                       " WHERE s.token_digest = ? AND s.expires_at > ?");
    q.addBindValue(digest);
    q.addBindValue(now);
    run(q);
    if (!q.next())
        return std::nullopt;
    const qint64 userId = q.value(0).toLongLong();
    // A session in use stays open: past half its lifetime, it is renewed for a full one.
    if (q.value(1).toLongLong() - now < lifetime / 2) {
        QSqlQuery renew = prepared(db(), "UPDATE sessions SET expires_at = ? WHERE token_digest = ?");
        renew.addBindValue(now + lifetime);
        renew.addBindValue(digest);
        run(renew);
    }
    return userId;
}

// Room name, label and colours are stored as they are now, so a later rename does not alter past
// pages. firstResponseAt is not stored; it is worked out from page_responses on reading.
qint64 Store::addPage(Page &page) {
    QSqlQuery q = prepared(db(), "INSERT INTO pages(room_id, room_name, room_color, button_type_id, label,"
                                 " color, created_at, acknowledged_at, broadcast)"
                                 " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.addBindValue(page.roomId);
    q.addBindValue(text(page.roomName));
    q.addBindValue(text(page.roomColor));
    q.addBindValue(page.buttonTypeId);
    q.addBindValue(text(page.label));
    q.addBindValue(text(page.color));
    q.addBindValue(page.createdAt);
    q.addBindValue(optValue(page.acknowledgedAt));
    q.addBindValue(page.broadcast ? 1 : 0);
    run(q);
    page.id = q.lastInsertId().toLongLong();
    return page.id;
}

std::optional<Page> Store::page(qint64 id) const {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM pages WHERE id = ?").arg(QLatin1String(kPageColumns)));
    q.addBindValue(id);
    run(q);
    if (!q.next())
        return std::nullopt;
    return pageFrom(q);
}

QList<Page> Store::openPages(qint64 roomId) const {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM pages WHERE room_id = ? AND " MENDORA_PAGE_OPEN " ORDER BY id")
                  .arg(QLatin1String(kPageColumns)));
    q.addBindValue(roomId);
    run(q);
    QList<Page> out;
    while (q.next())
        out.append(pageFrom(q));
    return out;
}

QList<Page> Store::replaceOpenPages(qint64 roomId, qint64 at) {
    QList<Page> replaced = openPages(roomId);
    if (replaced.isEmpty())
        return replaced;
    QSqlQuery q = prepared(db(), "UPDATE pages SET replaced_at = ? WHERE room_id = ? AND " MENDORA_PAGE_OPEN);
    q.addBindValue(at);
    q.addBindValue(roomId);
    run(q);
    for (Page &p : replaced)
        p.replacedAt = at;
    return replaced;
}

void Store::acknowledge(qint64 pageId, qint64 at) {
    QSqlQuery q = prepared(db(), "UPDATE pages SET acknowledged_at = ? WHERE id = ? AND " MENDORA_PAGE_OPEN);
    q.addBindValue(at);
    q.addBindValue(pageId);
    run(q);
}

QList<Page> Store::activePages() const {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT %1 FROM pages WHERE id IN (SELECT MAX(id) FROM pages"
                               " WHERE " MENDORA_PAGE_OPEN " GROUP BY room_id) ORDER BY id")
                    .arg(QLatin1String(kPageColumns))))
        fail(q);
    QList<Page> out;
    while (q.next())
        out.append(pageFrom(q));
    return out;
}

// A page created exactly at since is included. Pages with the same time are ordered by id, so the
// cut made by the limit is predictable. SQLite reads a negative limit as no limit.
QList<Page> Store::recentPages(int limit, qint64 since) const {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM pages WHERE created_at >= ? ORDER BY created_at DESC, id DESC"
                             " LIMIT ?")
                  .arg(QLatin1String(kPageColumns)));
    q.addBindValue(since);
    q.addBindValue(limit);
    run(q);
    QList<Page> out;
    while (q.next())
        out.append(pageFrom(q));
    return out;
}

// Unlike recentPages() this has no limit, so the size of the result depends on how far back since
// lies.
QList<Page> Store::pagesSince(qint64 since) const {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM pages WHERE created_at >= ? ORDER BY created_at, id")
                  .arg(QLatin1String(kPageColumns)));
    q.addBindValue(since);
    run(q);
    QList<Page> out;
    while (q.next())
        out.append(pageFrom(q));
    return out;
}

// The primary key of page and user allows one answer each. OR IGNORE skips a repeat instead of
// throwing Conflict, so the first time stands and no affected row means false.
bool Store::addResponse(qint64 pageId, const PageResponse &response) {
    QSqlQuery q = prepared(db(), "INSERT OR IGNORE INTO page_responses(page_id, user_id, display_name,"
                                 " responded_at) VALUES(?, ?, ?, ?)");
    q.addBindValue(pageId);
    q.addBindValue(response.userId);
    q.addBindValue(text(response.displayName));
    q.addBindValue(response.at);
    run(q);
    return q.numRowsAffected() > 0;
}

// rowid settles equal times by order of arrival. The selected columns follow the field order of
// PageResponse, which is filled by position below.
QList<PageResponse> Store::responses(qint64 pageId) const {
    QSqlQuery q = prepared(db(), "SELECT user_id, display_name, responded_at FROM page_responses"
                                 " WHERE page_id = ? ORDER BY responded_at, rowid");
    q.addBindValue(pageId);
    run(q);
    QList<PageResponse> out;
    while (q.next())
        out.append(PageResponse{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
    return out;
}

// Sets msg.id as well as returning it. User ids start at 1, so a recipient of 0 cannot be mistaken
// for a user.
qint64 Store::addChat(ChatMessage &msg) {
    QSqlQuery q = prepared(db(), "INSERT INTO chat(user_id, user_name, display_name, message,"
                                 " recipient_user_id, created_at) VALUES(?, ?, ?, ?, ?, ?)");
    q.addBindValue(msg.userId);
    q.addBindValue(text(msg.userName));
    q.addBindValue(text(msg.displayName));
    q.addBindValue(text(msg.message));
    q.addBindValue(msg.recipientUserId);
    q.addBindValue(msg.createdAt);
    run(q);
    msg.id = q.lastInsertId().toLongLong();
    return msg.id;
}

// A user sees messages to everyone, their own, and those sent to them, which is why userId is
// bound twice.
QList<ChatMessage> Store::chatFor(qint64 userId, int limit) const {
    QSqlQuery q = prepared(db(), "SELECT id, user_id, user_name, display_name, message, recipient_user_id,"
                                 " created_at FROM chat WHERE recipient_user_id = 0 OR user_id = ?"
                                 " OR recipient_user_id = ? ORDER BY id DESC LIMIT ?");
    q.addBindValue(userId);
    q.addBindValue(userId);
    q.addBindValue(limit);
    run(q);
    QList<ChatMessage> out;
    while (q.next())
        out.append(chatFrom(q));
    // The limit has to cut from the newest end, so rows arrive newest first and are turned round
    // here: of ids 1 to 5 with a limit of 3, 5, 4, 3 are read and 3, 4, 5 returned.
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<qint64> Store::deviceOwner(const QString &deviceId) const {
    QSqlQuery q = prepared(db(), "SELECT user_id FROM devices WHERE device_id = ?");
    q.addBindValue(text(deviceId));
    run(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// A known id is moved to the new user in place, since device_id is the primary key; excluded
// refers to the row that was to be inserted. last_seen is written only here, so it records the
// latest assignment.
void Store::assignDevice(const QString &deviceId, qint64 userId, qint64 now) {
    QSqlQuery q = prepared(db(), "INSERT INTO devices(device_id, user_id, last_seen) VALUES(?, ?, ?)"
                                 " ON CONFLICT(device_id) DO UPDATE SET user_id = excluded.user_id,"
                                 " last_seen = excluded.last_seen");
    q.addBindValue(text(deviceId));
    q.addBindValue(userId);
    q.addBindValue(now);
    run(q);
    // One user cannot fill the database with made-up device ids.
    QSqlQuery prune = prepared(db(), "DELETE FROM devices WHERE user_id = ? AND device_id NOT IN"
                                     " (SELECT device_id FROM devices WHERE user_id = ?"
                                     "  ORDER BY last_seen DESC, rowid DESC LIMIT ?)");
    prune.addBindValue(userId);
    prune.addBindValue(userId);
    prune.addBindValue(kDevicesPerUser);
    run(prune);
}

QList<Store::BoundDevice> Store::boundDevices() const {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT device_id, user_id, last_seen FROM devices ORDER BY last_seen DESC, rowid DESC")))
        fail(q);
    QList<BoundDevice> devices;
    // The braces fill BoundDevice by position, so the column order in the query must match its
    // fields.
    while (q.next())
        devices.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    return devices;
}

// Deletes the binding whoever holds it; checking who may do so is up to the caller.
bool Store::releaseDevice(const QString &deviceId) {
    QSqlQuery q = prepared(db(), "DELETE FROM devices WHERE device_id = ?");
    q.addBindValue(text(deviceId));
    run(q);
    return q.numRowsAffected() > 0;
}

// A key that was never set gives nullopt, while one set to an empty text gives an empty string.
std::optional<QString> Store::setting(const QString &key) const {
    QSqlQuery q = prepared(db(), "SELECT value FROM settings WHERE key = ?");
    q.addBindValue(text(key));
    run(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Inserts or overwrites, so callers need not check for the key first. A null value is stored as an
// empty text, which does not make the key unset again.
void Store::setSetting(const QString &key, const QString &value) {
    QSqlQuery q = prepared(db(), "INSERT INTO settings(key, value) VALUES(?, ?)"
                                 " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    q.addBindValue(text(key));
    q.addBindValue(text(value));
    run(q);
}

} // namespace mendora::server
