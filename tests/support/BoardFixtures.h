#pragma once

// Small boards for tests: pages, rooms and a clock that stands still until moved.

#include "core/Clock.h"
#include "domain/AlertType.h"
#include "domain/PageAlert.h"
#include "domain/Room.h"

#include <memory>

namespace BoardFixtures {

inline PageAlertPtr page(qint64 id, const QString &room, const QString &type, QRgb color = 0xFFE53935) {
    auto p = std::make_shared<PageAlert>();
    p->pageId = id;
    p->room = room;
    p->type = type;
    p->color = QColor::fromRgba(color);
    p->timestamp = QDateTime::currentDateTime();
    return p;
}

inline Room room(qint64 id, const QString &name, RoomStatus status = RoomStatus::available,
                 const QString &description = {}) {
    Room r;
    r.id = id;
    r.name = name;
    r.status = status;
    r.description = description;
    return r;
}

/// Rooms with these names, ids counting from 1.
inline QList<Room> roomsNamed(const QStringList &names) {
    QList<Room> out;
    for (const QString &name : names)
        out << room(out.size() + 1, name);
    return out;
}

/// Alert types with these labels, ids counting from `firstId`.
inline QList<AlertType> typesLabelled(const QStringList &labels, qint64 firstId = 1) {
    QList<AlertType> out;
    for (const QString &label : labels) {
        AlertType b;
        b.id = firstId + out.size();
        b.label = label;
        out << b;
    }
    return out;
}

/// "Now" is whatever the test last set.
struct FixedClock : Clock {
    QDateTime at;
    [[nodiscard]] QDateTime now() const override { return at; }
};

} // namespace BoardFixtures
