/*
 * Turns the server's JSON into room records and answers which colour a room shows. Reading goes
 * through the Strict helpers, with defaults for the optional keys, while a changed room is made as
 * a copy. A failed lookup by name gives a shared placeholder instead of a null.
 */
#include "domain/Room.h"

Room Room::fromJson(const Json &json) {
    Strict::object(json, "a room");
    Room room;
    room.id = Strict::requiredInt(json, "id");
    room.name = Strict::requiredText(json, "name");
    room.description = Strict::optionalText(json, "description").value_or(QString());
    room.color = Strict::optionalText(json, "color").value_or(QStringLiteral("#1565C0"));
    room.status =
        RoomStatuses::fromString(Strict::optionalText(json, "status").value_or(QStringLiteral("available")));
    if (const auto since = Strict::optionalText(json, "status_since"))
        room.statusSince = dateTimeFromWire(*since);
    room.stickyNote = Strict::optionalText(json, "sticky_note").value_or(QString());
    return room;
}

QList<Room> Room::listFromJson(const Json &json) {
    QList<Room> rooms;
    for (const Json &element : Strict::list(json, "the room list"))
        rooms << fromJson(element);
    return rooms;
}

Room Room::copyWith(const QString &newNote, std::optional<RoomStatus> newStatus,
                    std::optional<QDateTime> newSince) const {
    Room copy = *this;
    copy.stickyNote = newNote;
    if (newStatus)
        copy.status = *newStatus;
    // An omitted value means "keep", so a status-since that is already set cannot be emptied
    // through this method.
    if (newSince)
        copy.statusSince = newSince;
    return copy;
}

QColor Room::cardColor(const QColor &fallback) const {
    return colorFromWire(color).value_or(fallback);
}

QColor Room::statusColor(const QColor &fallback) const {
    return status == RoomStatus::available ? cardColor(fallback) : RoomStatuses::fixedColor(status);
}

const Room &Room::noRoom() {
    static const Room placeholder = [] {
        Room r;
        r.id = -1;
        // Room starts out with #1565C0, which the placeholder would otherwise carry as if it were
        // a real room's colour.
        r.color = QString();
        return r;
    }();
    return placeholder;
}

const Room &roomByName(const QList<Room> &rooms, const QString &name) {
    // The result refers into the caller's list, so it must not be used after that list is changed
    // or destroyed.
    for (const Room &r : rooms)
        if (r.name == name)
            return r;
    return Room::noRoom();
}
