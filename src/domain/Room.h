#pragma once

#include "domain/RoomStatus.h"
#include "net/WireReaders.h"

#include <QDateTime>
#include <QList>

#include <optional>

/// @brief One room that can be paged. Immutable: a change replaces the whole record.
struct Room {
    qint64 id = -1;
    QString name;
    QString description;
    QString color = QStringLiteral("#1565C0");
    RoomStatus status = RoomStatus::available;
    std::optional<QDateTime> statusSince;
    QString stickyNote;

    /// Reads one room; throws WireError when "id" or "name" is missing or any key has a wrong type.
    static Room fromJson(const Json &json);
    /// Reads a list of rooms; one unreadable room fails the list.
    static QList<Room> listFromJson(const Json &json);

    /// Same room with a new note; status and status-since keep their values when not given.
    [[nodiscard]] Room copyWith(const QString &stickyNote, std::optional<RoomStatus> status = std::nullopt,
                                std::optional<QDateTime> statusSince = std::nullopt) const;
    [[nodiscard]] QString statusLabel() const { return RoomStatuses::label(status); }
    /// The room's colour by the colour rule, or `fallback` (the palette's info colour) when it does
    /// not read.
    [[nodiscard]] QColor cardColor(const QColor &fallback) const;
    /// cardColor while available, else the status's fixed colour.
    [[nodiscard]] QColor statusColor(const QColor &fallback) const;

    /// The placeholder for "no such room" (id −1).
    static const Room &noRoom();
    [[nodiscard]] bool isNoRoom() const { return id == -1; }
    bool operator==(const Room &) const = default;
};

/// The first room whose name equals the text exactly, or the "no room" placeholder.
const Room &roomByName(const QList<Room> &rooms, const QString &name);
