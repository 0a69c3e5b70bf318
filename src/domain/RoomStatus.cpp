/*
 * Translates room statuses to and from their wire text, and to labels and colours, all from one
 * table. Reading searches the table by text; the other lookups index it by status.
 */
#include "domain/RoomStatus.h"

namespace RoomStatuses {
namespace {
struct Row {
    RoomStatus status;
    const char *wire;
    const char *label;
    QRgb color;
};
// Rows must stand in the order of the enum, because row() uses the status as an index: doctorExam
// is 4 and so takes the fifth row. The 0 for available is a filler, as fixedColor returns an
// invalid QColor before reading it.
constexpr std::array<Row, 6> kTable{{
    {RoomStatus::available, "available", "Available", 0},
    {RoomStatus::patientWaiting, "patient_waiting", "Patient Waiting", 0xFFFFB300},
    {RoomStatus::patientSeated, "patient_seated", "Patient Seated", 0xFF1565C0},
    {RoomStatus::readyForDoctor, "ready_for_doctor", "Ready for Doctor", 0xFFE65100},
    {RoomStatus::doctorExam, "doctor_exam", "Doctor Exam", 0xFFC62828},
    {RoomStatus::checkout, "checkout", "Checkout", 0xFF7B1FA2},
}};
const Row &row(RoomStatus status) {
    return kTable[static_cast<size_t>(status)];
}
} // namespace

RoomStatus fromString(const QString &text) {
    for (const Row &r : kTable)
        if (text == QLatin1String(r.wire))
            return r.status;
    return RoomStatus::available;
}

QString wireText(RoomStatus status) {
    return QString::fromLatin1(row(status).wire);
}
QString label(RoomStatus status) {
    return QString::fromLatin1(row(status).label);
}
QColor fixedColor(RoomStatus status) {
    return status == RoomStatus::available ? QColor() : QColor::fromRgba(row(status).color);
}
} // namespace RoomStatuses
