#pragma once

#include "domain/PageAlert.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

/// @brief What the board's views show that follows a rule: the grid's columns, the card's icons
/// and times, the ticker and the alert-log lines. Plain functions, so every rule is tested alone.
namespace BoardFormat {

struct GridShape {
    int columns;
    double ratio; ///< card width : height
};
/// Columns and card ratio for a window this many logical pixels wide.
GridShape gridShape(double windowWidth);

/// "{mm}:{ss}": minutes at least two digits and never capped.
QString formatTimer(qint64 seconds);
/// "ZZZ", "ZZZ {s}s" or "ZZZ {m}m {ss}s" for the time left until `until`.
QString formatCountdown(const QDateTime &until, const QDateTime &now);
/// The compact tile's countdown: "ZZZ" once past, else "{s}s" or "{m}m {ss}s" (no "ZZZ " prefix).
QString formatCompactCountdown(const QDateTime &until, const QDateTime &now);
/// Whole seconds from `since` to `now`, truncated.
qint64 elapsedSeconds(const QDateTime &since, const QDateTime &now);

/// A page waiting longer than this shows its time on the danger colour.
inline constexpr qint64 kLateAfterSeconds = 120;
[[nodiscard]] inline bool isLate(qint64 waitedSeconds) {
    return waitedSeconds > kLateAfterSeconds;
}

/// What a screen reader hears of a room card after its name: the waiting page and its time, or the
/// status line while available and the status otherwise; then ", snoozed" and the note.
struct CardSpeech {
    bool alerting = false;
    QString pageType;
    qint64 waitedSeconds = 0;
    bool available = true;
    QString statusLine;
    QString statusLabel;
    bool snoozeShown = false;
    QString note;
    int escalationLevel = 0;  ///< ", overdue" from 1
    QString respondersLine{}; ///< "{name} on the way · {time}", when someone is coming
};
QString cardAccessibleValue(const CardSpeech &card);

/// Who is coming to a page: "{display name} on the way · {HH:mm}" for each, first first, joined by
/// ", "; "" when nobody has said "On my way".
QString respondersLine(const QList<PageResponder> &responders);

/// The room-kind icon (a Material icon name) for a room name.
QString roomIconFor(const QString &name);
/// The icon for an alert type's label.
QString alertIcon(const QString &type);

/// The compact tile's icon for an alert type: exact names only (lower-cased, not trimmed).
QString compactAlertIcon(const QString &type);
/// An alert type as the compact tile writes it: every underscore a space.
QString compactTypeLabel(const QString &type);

/// The status dialog's colour for a status index: the fixed colour, grey for available.
QColor statusDialogColor(int statusIndex);

/// "{room}: {type}" for every page, joined by `separator`.
QString tickerText(const QList<PageAlertPtr> &pages, const QString &separator = QStringLiteral("  |  "));
/// "{m}m ago", or "{h}h ago" from 60 minutes on.
QString logAge(const QDateTime &timestamp, const QDateTime &now);
/// "2025-03-03 14:05:09" in local time, with "  ✓" once acknowledged.
QString logTimestamp(const QDateTime &timestamp, bool acknowledged, bool replaced = false);

} // namespace BoardFormat
