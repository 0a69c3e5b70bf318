#pragma once

#include "domain/StaffMember.h"
#include "net/WireReaders.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

/// @brief Staff chat's data: messages and colleagues as the server sends them, which conversation a
/// message belongs to, and the unread counters. Names compare case-insensitively throughout.
namespace ChatData {

struct ChatMessage {
    QString userName;    ///< the sender's login name, "" when none
    QString displayName; ///< the sender's shown name
    QString message;
    QDateTime createdAt;
    std::optional<qint64> recipientUserId; ///< none or 0: to everyone
    std::optional<qint64> id;              ///< the server's, when it gave one

    [[nodiscard]] bool toEveryone() const { return !recipientUserId || *recipientUserId == 0; }
    /// A "/chat/history" element: a member of the wrong type throws WireError.
    static ChatMessage fromJson(const Json &json, const QDateTime &now);
    /// A live "CHAT" event (its "ts", and no display-name fallback to the user name).
    static ChatMessage fromEvent(const Json &event, const QDateTime &now);
};

struct ChatUser {
    qint64 id = 0; ///< -1 for "Everyone"
    QString userName;
    QString displayName;

    /// A colleague of the staff list.
    static ChatUser from(const StaffMember &member) {
        return {member.id, member.username, member.displayName};
    }
    static ChatUser everyone() { return {-1, QString(), QStringLiteral("Everyone")}; }
    [[nodiscard]] bool isEveryone() const { return id == -1; }
    friend bool operator==(const ChatUser &, const ChatUser &) = default;
};

/// Who is signed in on this screen.
struct Me {
    QString userName;
    qint64 userId = -1;
};

/// Both names upper-cased and compared whole.
bool sameName(const QString &a, const QString &b);

/// A "/chat/history" answer: an array of messages, or an object whose "messages" holds it (missing
/// or null: none). Throws WireError when it cannot be read.
QList<ChatMessage> readHistory(const Json &answer, const QDateTime &now);
/// Adds the message unless one with its id is held already (a sent message comes back in the send's
/// answer and again live); true when it was added.
bool addMessage(QList<ChatMessage> &held, const ChatMessage &message);
/// A history answer with the lines held before it arrived that it lacks (a live line that came
/// while it loaded): history first, then those, each message once.
QList<ChatMessage> mergeHistory(const QList<ChatMessage> &history, const QList<ChatMessage> &held);
/// A "/users/list" answer. Throws WireError when it cannot be read.
QList<ChatUser> readUsers(const Json &answer);

/// Whether the message belongs to the conversation with `with` ("Everyone" or one colleague).
bool belongs(const ChatMessage &message, const ChatUser &with, const Me &me);
/// The conversation's messages, oldest first.
QList<ChatMessage> conversation(const QList<ChatMessage> &messages, const ChatUser &with, const Me &me);
/// The text of the conversation's newest message, "" when it has none.
QString lastPreview(const QList<ChatMessage> &messages, const ChatUser &with, const Me &me);
/// lastPreview of every conversation of the list, in one pass over the messages.
QStringList previews(const QList<ChatMessage> &messages, const QList<ChatUser> &users, const Me &me);
/// Every held message from others, counted per conversation: -1 for "Everyone", else the sender's
/// id as the conversation list knows it.
QMap<qint64, int> unreadCounts(const QList<ChatMessage> &messages, const QList<ChatUser> &users,
                               const Me &me);
/// A name's avatar letter: its first character as the reader sees it (a whole emoji or accented
/// letter, never half of one), upper-cased; "?" for a blank name.
QString initialOf(const QString &name);
/// The counter's badge: "" below 1, the number up to 99, "99+" from 100.
QString badge(int count);
/// The 40 emoji of the emoji panel, in order.
QStringList emojiList();
/// The field's text with `emoji` in place of the range from `start` to `end` (a negative position:
/// the end of the text), and the caret just after it, in UTF-16 code units.
struct Insertion {
    QString text;
    int caret = 0;
};
Insertion insertEmoji(const QString &text, int start, int end, const QString &emoji);

/// "{h}:{mm} {AM|PM}" in local time: 00:05 → "12:05 AM", 13:30 → "1:30 PM".
QString formatTime(const QDateTime &time);

} // namespace ChatData
