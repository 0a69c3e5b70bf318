#pragma once

#include "domain/BoardState.h"
#include "domain/ChatReplyTarget.h"
#include "net/WireReaders.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

/// @brief What one pushed event does to the board, as a function of the board and the event: the
/// board is changed in place and what must happen around it (tones, toasts, the window, the chat
/// screen) comes back as effects for the dashboard to carry out. No sockets, no timers started.
namespace BoardReducer {

/// What the event is read against.
struct Context {
    QDateTime now;                   ///< for pages that bring no readable timestamp
    std::optional<QString> deviceId; ///< this installation's, once known
};

/// How a page asks for the staff's attention; the dashboard decides by view mode.
enum class Attention { None, Page, Broadcast };

struct ChatToast {
    QString name;
    QString text;
    ChatReplyTarget replyTo; ///< the conversation the line came from
    bool operator==(const ChatToast &) const = default;
};

struct Effects {
    /// INIT: answer with this device's REGISTER.
    bool registerDevice = false;
    /// PAGE and BROADCAST_ALL: the alert type whose tone plays, then the room spoken with it.
    std::optional<QString> toneType;
    QString spokenRoom;
    Attention attention = Attention::None;
    /// PAGE for a room on the board: the alert toast.
    std::optional<Room> toastRoom;
    PageAlertPtr toastPage;
    /// ACK: the alert toast goes if it shows this page.
    std::optional<qint64> hideToastForPage;
    /// CHAT_MESSAGE and CHAT, as JSON text, for the chat screen.
    std::optional<QByteArray> chatEvent;
    /// CHAT_MESSAGE from another device: its toast. A line whose sender cannot be told brings none:
    /// a reply to it could only go to everyone.
    std::optional<ChatToast> chatToast;
    /// CHAT: whether it is for this user is decided once the board has redrawn (chatToastFor).
    std::optional<Json> chatToDecide;
    /// UPDATE_AVAILABLE, as JSON text.
    std::optional<QByteArray> updateOffer;
    /// PAGE_ESCALATED of a page still on the board: heard again, louder, as "Still waiting: …".
    struct Escalation {
        QString type;
        QString room;
        int level = 0;
    };
    std::optional<Escalation> escalation;
    /// PAGE_RESPONSE: who is on the way to which room (the room's own PC says so).
    struct Response {
        qint64 roomId = -1;
        QString room;
        QString displayName;
    };
    std::optional<Response> response;
};

/// Applies one event ("" and unknown events change nothing). An ERROR about this PC's REGISTER
/// sets the board's device notice; a DEVICES_UPDATE that lists this device clears it. Throws WireError when a
/// part of the event has a wrong type; what was applied before that stays applied.
Effects apply(BoardState &board, const QString &event, const Json &message, const Context &context);

/// A CHAT message's toast for the signed-in user (their user name and id), or none: their own
/// messages, messages to someone else and empty ones bring none, nor does a message to this user
/// alone whose sender's user id cannot be read (a reply to it could only go to everyone).
std::optional<ChatToast> chatToastFor(const Json &message, const QString &myUserName, qint64 myUserId);

} // namespace BoardReducer
