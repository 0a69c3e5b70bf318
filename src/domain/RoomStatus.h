#pragma once

#include <QColor>
#include <QString>

#include <array>

/// @brief The state of a room, in the order statuses are listed everywhere.
enum class RoomStatus { available, patientWaiting, patientSeated, readyForDoctor, doctorExam, checkout };

namespace RoomStatuses {
inline constexpr std::array<RoomStatus, 6> all{RoomStatus::available,     RoomStatus::patientWaiting,
                                               RoomStatus::patientSeated, RoomStatus::readyForDoctor,
                                               RoomStatus::doctorExam,    RoomStatus::checkout};
/// Exact, case-sensitive match on the wire text; anything else is available.
RoomStatus fromString(const QString &text);
QString wireText(RoomStatus status);
QString label(RoomStatus status);
/// The fixed colour of a status; available has none of its own (the room's colour is used).
QColor fixedColor(RoomStatus status);
} // namespace RoomStatuses
