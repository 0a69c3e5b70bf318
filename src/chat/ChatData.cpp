#include "chat/ChatData.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ChatData {

namespace {
QDateTime timeOr(const std::optional<QString> &text, const QDateTime &now) {
    if (!text)
        return now;
    return dateTimeFromWire(*text).value_or(now);
}
} // namespace

ChatMessage ChatMessage::fromJson(const Json &json, const QDateTime &now) {
    Strict::object(json, "a chat message");
    const auto userName = Strict::optionalText(json, "user_name");
    const auto displayName = Strict::optionalText(json, "display_name");
    return {userName.value_or(QString()),
            displayName.value_or(userName.value_or(QStringLiteral("Staff"))),
            Strict::optionalText(json, "message").value_or(QString()),
            timeOr(Strict::optionalText(json, "created_at"), now),
            Strict::optionalInt(json, "recipient_user_id"),
            Strict::optionalInt(json, "id")};
}

ChatMessage ChatMessage::fromEvent(const Json &event, const QDateTime &now) {
    Strict::object(event, "a chat event");
    return {Strict::optionalText(event, "user_name").value_or(QString()),
            Strict::optionalText(event, "display_name").value_or(QStringLiteral("Staff")),
            Strict::optionalText(event, "message").value_or(QString()),
            timeOr(Strict::optionalText(event, "ts"), now),
            Strict::optionalInt(event, "recipient_user_id"),
            Strict::optionalInt(event, "id")};
}

namespace {
// Two copies of one message: the same id, or without ids the same sender, text and time.
bool sameMessage(const ChatMessage &a, const ChatMessage &b) {
    if (a.id && b.id)
        return *a.id == *b.id;
    return !a.id && !b.id && a.createdAt == b.createdAt && a.message == b.message &&
           sameName(a.userName, b.userName);
}
} // namespace

bool addMessage(QList<ChatMessage> &held, const ChatMessage &message) {
    if (message.id && std::any_of(held.cbegin(), held.cend(),
                                  [&](const ChatMessage &m) { return sameMessage(m, message); }))
        return false;
    held << message;
    return true;
}

QList<ChatMessage> mergeHistory(const QList<ChatMessage> &history, const QList<ChatMessage> &held) {
    QList<ChatMessage> out = history;
    for (const ChatMessage &m : held)
        if (std::none_of(history.cbegin(), history.cend(),
                         [&](const ChatMessage &h) { return sameMessage(h, m); }))
            out << m;
    return out;
}

QString initialOf(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

bool sameName(const QString &a, const QString &b) {
    // Case-insensitive without building copies: called for every line held.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QList<ChatMessage> readHistory(const Json &answer, const QDateTime &now) {
    const Json *array = &answer;
    if (answer.is_object()) {
        const auto it = answer.find("messages");
        if (it == answer.end() || it->is_null())
            return {};
        array = &*it;
    }
    QList<ChatMessage> out;
    for (const Json &e : Strict::list(*array, "the chat history"))
        out << ChatMessage::fromJson(e, now);
    return out;
}

QList<ChatUser> readUsers(const Json &answer) {
    QList<ChatUser> out;
    for (const StaffMember &member : StaffMember::listFromJson(answer))
        out << ChatUser::from(member);
    return out;
}

bool belongs(const ChatMessage &m, const ChatUser &with, const Me &me) {
    if (with.isEveryone())
        return m.toEveryone();
    if (sameName(m.userName, me.userName) && m.recipientUserId == with.id)
        return true; // sent by me to them
    if (!sameName(m.userName, with.userName))
        return false;
    // Sent by them to me; before this screen knows my id, to anyone in particular.
    if (me.userId == -1)
        return m.recipientUserId && *m.recipientUserId > 0;
    return m.recipientUserId == me.userId;
}

QList<ChatMessage> conversation(const QList<ChatMessage> &messages, const ChatUser &with, const Me &me) {
    QList<ChatMessage> out;
    for (const ChatMessage &m : messages)
        if (belongs(m, with, me))
            out << m;
    std::stable_sort(out.begin(), out.end(),
                     [](const ChatMessage &a, const ChatMessage &b) { return a.createdAt < b.createdAt; });
    return out;
}

QString lastPreview(const QList<ChatMessage> &messages, const ChatUser &with, const Me &me) {
    const ChatMessage *newest = nullptr;
    for (const ChatMessage &m : messages)
        if (belongs(m, with, me) && (!newest || m.createdAt >= newest->createdAt))
            newest = &m;
    return newest ? newest->message : QString();
}

QStringList previews(const QList<ChatMessage> &messages, const QList<ChatUser> &users, const Me &me) {
    // The conversations a line can belong to, found by id and by name instead of asking each one.
    QHash<qint64, QList<int>> byId;
    QHash<QString, QList<int>> byName;
    QList<int> everyone;
    for (int row = 0; row < users.size(); ++row) {
        if (users.at(row).isEveryone()) {
            everyone << row;
            continue;
        }
        byId[users.at(row).id] << row;
        byName[users.at(row).userName.toCaseFolded()] << row;
    }
    QStringList texts(users.size(), QString());
    QList<const ChatMessage *> newest(users.size(), nullptr);
    const auto offer = [&](int row, const ChatMessage &m) {
        if (!newest[row] || m.createdAt >= newest[row]->createdAt)
            newest[row] = &m;
    };
    const QString myName = me.userName.toCaseFolded();
    for (const ChatMessage &m : messages) {
        if (m.toEveryone()) {
            for (int row : everyone)
                offer(row, m);
            continue;
        }
        const QString sender = m.userName.toCaseFolded();
        if (sender == myName)
            for (int row : byId.value(*m.recipientUserId))
                offer(row, m); // sent by me to them
        const bool toMe = me.userId == -1 ? *m.recipientUserId > 0 : m.recipientUserId == me.userId;
        if (toMe)
            for (int row : byName.value(sender))
                if (newest[row] != &m)
                    offer(row, m); // sent by them to me
    }
    for (int row = 0; row < users.size(); ++row)
        if (newest[row])
            texts[row] = newest[row]->message;
    return texts;
}

QMap<qint64, int> unreadCounts(const QList<ChatMessage> &messages, const QList<ChatUser> &users,
                               const Me &me) {
    QMap<qint64, int> counts;
    for (const ChatMessage &m : messages) {
        if (sameName(m.userName, me.userName))
            continue;
        if (m.toEveryone()) {
            ++counts[-1];
            continue;
        }
        if (me.userId == -1 || m.recipientUserId != me.userId)
            continue;
        const auto sender = std::find_if(users.begin(), users.end(),
                                         [&](const ChatUser &u) { return sameName(u.userName, m.userName); });
        if (sender != users.end() && sender->id > 0)
            ++counts[sender->id];
    }
    return counts;
}

QString badge(int count) {
    if (count < 1)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QStringList emojiList() {
    static const char32_t *const kEmoji[] = {U"\U0001F44D",
                                             U"\U0001F44C",
                                             U"\U0001F64F",
                                             U"\u2705",
                                             U"\u2757",
                                             U"\u23F0",
                                             U"\U0001F9B7",
                                             U"\U0001F489",
                                             U"\U0001FA7A",
                                             U"\U0001F9FC",
                                             U"\U0001F9D1\u200D\u2695\uFE0F",
                                             U"\U0001F44B",
                                             U"\U0001F389",
                                             U"\u2764\uFE0F",
                                             U"\U0001F525",
                                             U"\U0001F600",
                                             U"\U0001F60A",
                                             U"\U0001F605",
                                             U"\U0001F64C",
                                             U"\U0001F440",
                                             U"\u26A1",
                                             U"\u2728",
                                             U"\U0001F4CB",
                                             U"\U0001F6A8",
                                             U"\u2615",
                                             U"\U0001F919",
                                             U"\U0001F4AA",
                                             U"\U0001F60E",
                                             U"\U0001F197",
                                             U"\u2B50",
                                             U"\U0001F602",
                                             U"\U0001F973",
                                             U"\U0001F648",
                                             U"\U0001F91D",
                                             U"\U0001F4AF",
                                             U"\U0001FAE1",
                                             U"\U0001F634",
                                             U"\U0001F912",
                                             U"\U0001FA79",
                                             U"\U0001F9FD"};
    QStringList out;
    for (const char32_t *e : kEmoji)
        out << QString::fromUcs4(e);
    return out;
}

Insertion insertEmoji(const QString &text, int start, int end, const QString &emoji) {
    const int length = int(text.size());
    const auto place = [length](int p) { return p < 0 ? length : std::min(p, length); };
    int from = place(start), to = place(end);
    if (from > to)
        std::swap(from, to);
    return {text.left(from) + emoji + text.mid(to), from + int(emoji.size())};
}

QString formatTime(const QDateTime &time) {
    const QTime t = time.toLocalTime().time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

} // namespace ChatData
