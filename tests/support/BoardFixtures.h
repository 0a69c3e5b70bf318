#pragma once

// Small boards for tests: pages, rooms and a clock that stands still until moved.

#include "core/Clock.h"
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

/// "Now" is whatever the test last set.
struct FixedClock : Clock {
    QDateTime at;
    [[nodiscard]] QDateTime now() const override { return at; }
};

} // namespace BoardFixtures
