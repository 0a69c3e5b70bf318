#pragma once

#include "net/WireReaders.h"

#include <QColor>
#include <QList>

/// @brief An alert type that can be paged, as the server defines it.
struct AlertType {
    qint64 id = 0;
    QString label;
    QColor color;

    /// Throws WireError: "id", "label" and "color" are required, the colour must read, and "icon",
    /// when present, must be a text or null.
    static AlertType fromJson(const Json &json);
    static QList<AlertType> listFromJson(const Json &json);
    bool operator==(const AlertType &) const = default;
};
