#include "domain/BoardReducer.h"

#include <algorithm>
#include <functional>

namespace BoardReducer {
namespace {

using Wire::readColor;
using Wire::readInteger;
using Wire::readText;

// Leaves the escalation level and responders at their defaults; onInit fills them in afterwards
// for pages that were already waiting.
PageAlertPtr makePage(qint64 pageId, const QString &room, const QString &type, const QColor &color,
                      const QDateTime &timestamp) {
    auto page = std::make_shared<PageAlert>();
    page->pageId = pageId;
    page->room = room;
    page->type = type;
    page->color = color;
    page->timestamp = timestamp;
    return page;
}

// An unreadable time becomes the context's now, so a page is kept even when its timestamp is not
// usable.
QDateTime timeOrNow(const QString &text, const Context &context) {
    return dateTimeFromWire(text).value_or(context.now);
}

/// A list under key; absent or null is empty, anything else but a list is a WireError.
const Json &optionalList(const Json &message, const char *key) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::array();
    const auto it = message.find(key);
    if (it == message.end() || it->is_null())
        return empty;
    return Strict::list(*it, key);
}

/// A user id under key, or 0 when there is none that names a user.
qint64 positiveId(const Json &message, const char *key) {
    // Negative values, including the -1 that callers here treat as no id, become 0.
    return std::max<qint64>(readInteger(message, key), 0);
}

// Rooms are matched by id, and an id that is not on the board changes nothing.
void replaceRooms(BoardState &board, qint64 roomId, const std::function<Room(const Room &)> &change) {
    for (Room &room : board.rooms)
        if (room.id == roomId)
            room = change(room);
}

/// The "responders" of a page: each {user_id, display_name, responded_at}; entries that are not
/// objects or name nobody are skipped.
QList<PageResponder> respondersOf(const Json &message, const Context &context) {
    QList<PageResponder> out;
    for (const Json &element : optionalList(message, "responders")) {
        if (!element.is_object())
            continue;
        // The name decides whether an entry counts: one with a name but no usable user id is kept
        // with id 0.
        PageResponder responder{positiveId(element, "user_id"), readText(element, "display_name").trimmed(),
                                timeOrNow(readText(element, "responded_at"), context)};
        if (!responder.displayName.isEmpty())
            out << responder;
    }
    return out;
}

/// An escalation level as the server sends it, kept within 0 to 3.
int levelOf(const Json &message, const char *key) {
    // An absent level gives 0 and a level of 7 gives 3.
    return int(std::clamp<qint64>(Strict::optionalInt(message, key).value_or(0), 0, 3));
}

// Rooms must be read before the pages, because each page is placed by looking up its room name in
// the new list. A page whose room is not found there is left out.
void onInit(BoardState &board, const Json &message, const Context &context, Effects &fx) {
    if (!message.contains("rooms"))
        throw WireError("\"rooms\" is missing");
    board.rooms = Room::listFromJson(message["rooms"]);
    if (!message.contains("button_types"))
        throw WireError("\"button_types\" is missing");
    board.alertTypes = AlertType::listFromJson(message["button_types"]);
    // Reached only after both lists have been read, so an INIT lacking either one does not raise
    // the count.
    ++board.boardGeneration;
    // Copied before the clear below, so that countdowns can be put back for pages that are still
    // snoozed.
    const QHash<qint64, QDateTime> snoozedBefore = board.snoozeTimes;
    board.clearActivePages();
    board.snoozeTimes.clear();
    for (const Json &element : optionalList(message, "active_pages")) {
        if (!element.is_object())
            continue;
        PageAlertPtr page =
            makePage(readInteger(element, "page_id"), readText(element, "room"), readText(element, "type"),
                     readColor(element), timeOrNow(readText(element, "timestamp"), context));
        page->escalationLevel = levelOf(element, "escalation_level");
        page->responders = respondersOf(element, context);
        const Room &room = roomByName(board.rooms, page->room);
        if (!room.isNoRoom())
            board.setActivePage(room.id, page);
    }
    // Reset first, so that reconnecting to a server that does not list "responses" turns the
    // ability off again.
    board.canRespond = false;
    for (const Json &feature : optionalList(message, "features"))
        if (feature.is_string() && feature.get<std::string>() == "responses")
            board.canRespond = true;
    // A snooze pressed here outlives a reconnect while the server still lists its page as waiting:
    // its re-alert timer runs on and its countdown stays (the server's SNOOZE may follow and renew it).
    board.cancelSnoozeTimersOfInactivePages();
    // The cancel above must come after the active pages are filled in, or it would judge them
    // against an empty board. A countdown returns only if its page id is still snoozed and the
    // same room had one before: room 4 snoozed until 14:10 gets 14:10 back.
    for (const qint64 pageId : board.snoozedPageIds())
        for (const auto &[roomId, page] : board.activePages())
            if (page->pageId == pageId && snoozedBefore.contains(roomId))
                board.snoozeTimes.insert(roomId, snoozedBefore.value(roomId));
    fx.registerDevice = true;
}

// A page without a room name is dropped whole. One naming a room that is not on the board is still
// logged, sounded and spoken, but takes no place among the active pages and gets no toast.
void onPage(BoardState &board, const Json &message, const Context &context, Effects &fx) {
    PageAlertPtr page =
        makePage(readInteger(message, "page_id"), readText(message, "room"), readText(message, "type"),
                 readColor(message), timeOrNow(readText(message, "timestamp"), context));
    if (page->room.isEmpty())
        return;
    const Room room = roomByName(board.rooms, page->room);
    if (!room.isNoRoom())
        board.setActivePage(room.id, page);
    board.logAlert(page);
    fx.toneType = page->type;
    fx.spokenRoom = page->room;
    if (!room.isNoRoom()) {
        fx.toastRoom = room;
        fx.toastPage = page;
    }
    fx.attention = Attention::Page;
}

// Type, colour and time are read once from the message and shared, while each page brings its own
// id and room. The tone and the spoken "all rooms" are set once for the whole broadcast, and no
// toast is set.
void onBroadcastAll(BoardState &board, const Json &message, const Context &context, Effects &fx) {
    const QColor color = readColor(message);
    const QString type = readText(message, "type");
    const QDateTime timestamp = timeOrNow(readText(message, "timestamp"), context);
    for (const Json &element : optionalList(message, "pages")) {
        if (!element.is_object())
            continue;
        PageAlertPtr page =
            makePage(readInteger(element, "page_id"), readText(element, "room"), type, color, timestamp);
        // An unknown room keeps the page off the board, but the page is still logged below.
        const Room &room = roomByName(board.rooms, page->room);
        if (!room.isNoRoom())
            board.setActivePage(room.id, page);
        board.logAlert(page);
    }
    fx.toneType = type;
    fx.spokenRoom = QStringLiteral("all rooms");
    fx.attention = Attention::Broadcast;
}

void onRoomStatus(BoardState &board, const Json &message) {
    // The id takes precedence. The room name is looked up only when the id is absent or -1, and
    // without a match by either the message is ignored.
    qint64 roomId = Strict::optionalInt(message, "room_id").value_or(-1);
    if (roomId == -1) {
        if (const auto name = Strict::optionalText(message, "room"))
            roomId = roomByName(board.rooms, *name).id;
    }
    if (roomId == -1)
        return;
    // An absent status counts as available, and an absent note is passed on as empty text.
    const RoomStatus status = RoomStatuses::fromString(
        Strict::optionalText(message, "status").value_or(QStringLiteral("available")));
    const QString note = Strict::optionalText(message, "sticky_note").value_or(QString());
    // Stays empty when the time is absent or unreadable; now is not put in its place here.
    std::optional<QDateTime> since;
    if (const auto text = Strict::optionalText(message, "status_since"))
        since = dateTimeFromWire(*text);
    replaceRooms(board, roomId, [&](const Room &r) { return r.copyWith(note, status, since); });
}

void onAck(BoardState &board, const Json &message, Effects &fx) {
    const qint64 pageId = readInteger(message, "page_id");
    if (pageId == -1)
        return;
    board.markClearedByServer(pageId);
    board.removeActivePagesById(pageId);
    board.cancelSnoozeTimer(pageId);
    // The server closes a page its room's newer page replaced with an ACK that says so.
    const auto replaced = message.find("replaced");
    if (replaced != message.end() && replaced->is_boolean() && replaced->get<bool>())
        board.setReplaced(pageId);
    else
        board.setAcknowledged(pageId, true);
    fx.hideToastForPage = pageId; // cleared elsewhere: its Snooze must not bring it back
}

void onEscalated(BoardState &board, const Json &message, Effects &fx) {
    const PageAlertPtr page = board.activePageById(readInteger(message, "page_id"));
    if (!page)
        return; // cleared or replaced here already: nothing is waiting for it on this board
    // The level can only rise: a page at 2 that receives a late message for level 1 stays at 2.
    // The effect below carries this resulting level, not the one in the message.
    page->escalationLevel = std::max(page->escalationLevel, levelOf(message, "level"));
    fx.escalation = Effects::Escalation{page->type, page->room, page->escalationLevel};
    const Room &room = roomByName(board.rooms, page->room);
    if (!room.isNoRoom()) {
        fx.toastRoom = room;
        fx.toastPage = page;
    }
    fx.attention = Attention::Page;
}

// A full responder list replaces the page's own. When there is only a single name, it is added to
// the responders already held, so earlier ones are not lost.
void onResponse(BoardState &board, const Json &message, const Context &context, Effects &fx) {
    const PageAlertPtr page = board.activePageById(readInteger(message, "page_id"));
    if (!page)
        return;
    QList<PageResponder> responders = respondersOf(message, context);
    const QString name = readText(message, "display_name").trimmed();
    if (responders.isEmpty() && !name.isEmpty()) { // a server that sends only the newest one
        responders = page->responders;
        responders << PageResponder{positiveId(message, "user_id"), name,
                                    timeOrNow(readText(message, "responded_at"), context)};
    }
    page->responders = responders;
    // The announcement needs the newest responder's name; a message with just a list updates the
    // page silently.
    if (!name.isEmpty())
        fx.response = Effects::Response{roomByName(board.rooms, page->room).id, page->room, name};
}

void onChatMessage(const Json &message, const Context &context, Effects &fx) {
    // Set before the check for our own message, so the chat event is passed on for those lines
    // too, only without a toast.
    fx.chatEvent = QByteArray::fromStdString(message.dump());
    const QString from = Strict::optionalText(message, "from_device_id").value_or(QString());
    if (context.deviceId && from == *context.deviceId)
        return; // our own message
    const QString name = Strict::optionalText(message, "from_name").value_or(QStringLiteral("Staff"));
    const QString text = Strict::optionalText(message, "content").value_or(QString());
    // A device's line is private: its reply goes to that device, or to its user when the device is
    // not named, and never to everyone.
    ChatReplyTarget replyTo = ChatReplyTarget::device(from);
    // With no device named, a line from user 7 is answered to user 7. Without a usable user id
    // either, the check below drops a target that would mean everyone.
    if (from.isEmpty())
        replyTo = ChatReplyTarget::user(positiveId(message, "from_user_id"));
    if (!text.isEmpty() && !replyTo.isEveryone())
        fx.chatToast = ChatToast{name, text, replyTo};
}

// Handles two forms: whole lists that replace the board's own, and a change to a single room named
// by "type". Both may stand in one message, and the lists are applied first.
void onConfigUpdate(BoardState &board, const Json &message) {
    if (message.contains("rooms"))
        board.rooms = Room::listFromJson(message["rooms"]);
    if (message.contains("button_types"))
        board.alertTypes = AlertType::listFromJson(message["button_types"]);
    const QString type = readText(message, "type");
    if (type == u"room" && message.contains("data")) {
        const Room room = Room::fromJson(message["data"]);
        bool replaced = false;
        for (Room &existing : board.rooms) {
            if (existing.id == room.id) {
                existing = room;
                replaced = true;
                break;
            }
        }
        // A room with an unknown id is new and goes to the end of the list.
        if (!replaced)
            board.rooms.append(room);
    } else if (type == u"room_deleted") {
        const qint64 roomId = readInteger(message, "room_id");
        if (roomId != -1) {
            board.rooms.removeIf([roomId](const Room &r) { return r.id == roomId; });
            // The room's page goes with it, so no active page is left behind for a room that no
            // longer exists.
            board.removeActivePage(roomId);
        }
    }
}

} // namespace

// Event names must match exactly, including case. A WireError from a reader is not caught here and
// reaches the caller.
Effects apply(BoardState &board, const QString &event, const Json &message, const Context &context) {
    Effects fx;
    if (event == u"INIT") {
        onInit(board, message, context, fx);
    } else if (event == u"PAGE") {
        onPage(board, message, context, fx);
    } else if (event == u"BROADCAST_ALL") {
        onBroadcastAll(board, message, context, fx);
    } else if (event == u"ROOM_STATUS") {
        onRoomStatus(board, message);
    } else if (event == u"STICKY_NOTE") {
        const qint64 roomId = readInteger(message, "room_id");
        if (roomId != -1) {
            const QString note = readText(message, "note");
            replaceRooms(board, roomId, [&note](const Room &r) { return r.copyWith(note); });
        }
    } else if (event == u"ACK") {
        onAck(board, message, fx);
    } else if (event == u"SNOOZE") {
        const qint64 roomId = readInteger(message, "room_id");
        const auto until = dateTimeFromWire(readText(message, "snooze_until"));
        // An unreadable time leaves the snooze as it was; using now instead would show a countdown
        // that has already run out.
        if (roomId != -1 && until)
            board.snoozeTimes.insert(roomId, *until);
    } else if (event == u"SNOOZE_CLEAR") {
        const qint64 roomId = readInteger(message, "room_id");
        if (roomId != -1)
            board.snoozeTimes.remove(roomId);
    } else if (event == u"PAGE_ESCALATED") {
        onEscalated(board, message, fx);
    } else if (event == u"PAGE_RESPONSE") {
        onResponse(board, message, context, fx);
    } else if (event == u"CHAT_MESSAGE") {
        onChatMessage(message, context, fx);
    } else if (event == u"CHAT") {
        fx.chatEvent = QByteArray::fromStdString(message.dump());
        // No toast is chosen here. The message is handed on for a decision that, in chatToastFor,
        // needs the user's name and id.
        fx.chatToDecide = message;
    } else if (event == u"DEVICES_UPDATE") {
        if (message.contains("devices")) {
            // Listed: this PC's REGISTER was taken, and a refusal shown before no longer holds.
            for (const Json &device : Strict::list(message["devices"], "devices"))
                if (context.deviceId && device.is_object() &&
                    readText(device, "device_id") == *context.deviceId)
                    board.deviceNotice.clear();
        }
    } else if (event == u"ERROR") {
        // Errors about anything but REGISTER leave the notice alone.
        if (readText(message, "about") == u"REGISTER")
            board.deviceNotice = readText(message, "detail").trimmed();
    } else if (event == u"CONFIG_UPDATE") {
        onConfigUpdate(board, message);
    } else if (event == u"UPDATE_AVAILABLE") {
        fx.updateOffer = QByteArray::fromStdString(message.dump());
    }
    // Any other event changes nothing.
    return fx;
}

// Own lines are recognised by user name, ignoring case and outer spaces. With no name set, that
// check is skipped, so an empty name never matches a sender without one.
std::optional<ChatToast> chatToastFor(const Json &message, const QString &myUserName, qint64 myUserId) {
    const QString me = myUserName.toUpper().trimmed();
    const QString sender = readText(message, "user_name").toUpper().trimmed();
    if (!me.isEmpty() && me == sender)
        return std::nullopt; // our own message
    std::optional<qint64> recipient;
    const auto it = message.find("recipient_user_id");
    if (it != message.end() && it->is_number_integer())
        recipient = it->get<qint64>();
    // An absent or null recipient and the id 0 both mean everyone. A line to user 12 passes only
    // when myUserId is 12; a user id below 1 gets just the lines meant for everyone.
    const bool toEveryone = !recipient || *recipient == 0;
    const bool forMe = toEveryone || (myUserId >= 1 && myUserId == *recipient);
    if (!forMe)
        return std::nullopt;
    const QString text = readText(message, "message");
    if (text.isEmpty())
        return std::nullopt;
    // A line to this user alone is answered to its sender alone.
    const ChatReplyTarget replyTo =
        toEveryone ? ChatReplyTarget::everyone() : ChatReplyTarget::user(positiveId(message, "user_id"));
    // A private line without a usable sender id has no one to reply to, and a reply must not go to
    // everyone, so no toast is shown.
    if (!toEveryone && replyTo.isEveryone())
        return std::nullopt;
    // The display name is preferred, then the user name, then "Staff", so the toast always has a
    // sender.
    QString name = readText(message, "display_name");
    if (name.isEmpty())
        name = readText(message, "user_name");
    if (name.isEmpty())
        name = QStringLiteral("Staff");
    return ChatToast{name, text, replyTo};
}

} // namespace BoardReducer
