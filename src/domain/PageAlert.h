#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <memory>

/// @brief One page as this client knows it. Shared between the active pages and the alert log, so
/// marking it acknowledged in one place marks it everywhere.
struct PageAlert {
    qint64 pageId = -1;
    QString room;
    QString type;
    QColor color;
    QDateTime timestamp;
    bool acknowledged = false;
};

using PageAlertPtr = std::shared_ptr<PageAlert>;
