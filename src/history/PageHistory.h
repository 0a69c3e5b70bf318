#pragma once

#include "net/WireReaders.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

/// @brief One past page of the history; read-only once read.
struct PageEntry {
    QString room;
    QString type;
    QString colorHex = QStringLiteral("#1565C0");
    QDateTime createdAt;
    bool acknowledged = false;
    /// The room was paged again while this page waited: the newer page took its place, at
    /// replacedAt when the server says when. Servers before replacement send neither.
    bool replaced = false;
    std::optional<QDateTime> replacedAt;
    /// Seconds from the page to its first "On my way", and to its clear; none when it had none.
    std::optional<double> onMyWaySeconds;
    std::optional<double> clearedSeconds;

    /// "On my way after {m:ss} · cleared after {m:ss}", either part alone, or "" when neither. A
    /// replaced page was never cleared: "… · replaced after {m:ss}" instead, its time to the newer page.
    [[nodiscard]] QString timesLine() const;
    /// What a screen reader says of the card after its room: the subtitle, "acknowledged" or
    /// "replaced", and the times line.
    [[nodiscard]] QString spokenLine(const QString &subtitle) const;
    /// Seconds from the page to the newer page that replaced it; none when not known.
    [[nodiscard]] std::optional<double> replacedSeconds() const;
    /// The colour of colorHex by the colour rule; an unreadable text gives 0xFF1565C0.
    [[nodiscard]] QColor color() const;
};

namespace PageHistory {
/// "{Mon} {d} {h}:{mm} {AM|PM}" of a local time, e.g. "Mar 5 9:07 AM".
QString formatPageTime(const QDateTime &local);

/// @brief The entries of a "/pages" answer (a list, or an object whose "pages" member is one;
/// absent or null is empty), newest first. For each field the first key is used when present and
/// not null, else the second. A member of the wrong JSON type throws WireError: the whole answer
/// fails. A missing or unreadable time reads as `now`.
QList<PageEntry> readPages(const Json &answer, const QDateTime &now);

/// The entries, in order, whose room or type contains `query`, ignoring case; the query is not
/// trimmed. An empty query keeps them all.
QList<PageEntry> filter(const QList<PageEntry> &pages, const QString &query);
} // namespace PageHistory
