#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

/// @brief One "On my way" to a page: who is coming, since when.
struct PageResponder {
    qint64 userId = 0;
    QString displayName;
    QDateTime at;
    bool operator==(const PageResponder &) const = default;
};

/// @brief One page as this client knows it. Shared between the active pages and the alert log, so
/// marking it acknowledged in one place marks it everywhere.
struct PageAlert {
    qint64 pageId = -1;
    QString room;
    QString type;
    QColor color;
    QDateTime timestamp;
    bool acknowledged = false;
    /// Closed by the server when its room was paged again while it waited: nobody cleared it.
    bool replaced = false;
    /// How often the server has raised it again for want of an answer (0 to 3): overdue from 1.
    int escalationLevel = 0;
    /// Who said "On my way", first first.
    QList<PageResponder> responders;
};

using PageAlertPtr = std::shared_ptr<PageAlert>;
