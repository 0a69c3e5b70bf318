#pragma once

#include <QMetaType>
#include <QString>

/// @brief The conversation a chat line came from, which is where a reply to it goes: a device's line
/// (CHAT_MESSAGE) back to that device, a staff-chat line sent to this user alone back to its sender
/// alone, and a staff-chat line to everyone back to everyone.
struct ChatReplyTarget {
    QString deviceId;  ///< the sending device of a device's line; "" for the staff chat
    qint64 userId = 0; ///< the sender of a direct staff-chat line; 0 for a line to everyone

    [[nodiscard]] static ChatReplyTarget device(const QString &deviceId) { return {deviceId, 0}; }
    [[nodiscard]] static ChatReplyTarget user(qint64 userId) { return {QString(), userId}; }
    [[nodiscard]] static ChatReplyTarget everyone() { return {}; }
    [[nodiscard]] bool isEveryone() const { return deviceId.isEmpty() && userId <= 0; }
    bool operator==(const ChatReplyTarget &) const = default;
};
Q_DECLARE_METATYPE(ChatReplyTarget)
