#pragma once

#include "domain/BoardFormat.h"
#include "domain/RoomStatus.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// @brief The board's formatting rules that the views apply themselves (the grid's shape, icons, the
/// status dialog's rows).
class BoardFormatQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BoardFormat)
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE static int gridColumns(double windowWidth) {
        return BoardFormat::gridShape(windowWidth).columns;
    }
    Q_INVOKABLE static double gridRatio(double windowWidth) {
        return BoardFormat::gridShape(windowWidth).ratio;
    }
    Q_INVOKABLE static QString roomIcon(const QString &name) { return BoardFormat::roomIconFor(name); }
    Q_INVOKABLE static QString alertIcon(const QString &type) { return BoardFormat::alertIcon(type); }
    /// The status dialog's rows in order: index, label, colour.
    Q_INVOKABLE static QVariantList statusOptions() {
        QVariantList out;
        for (int i = 0; i < int(RoomStatuses::all.size()); ++i)
            out << QVariantMap{{QStringLiteral("index"), i},
                               {QStringLiteral("label"), RoomStatuses::label(RoomStatuses::all[i])},
                               {QStringLiteral("color"), BoardFormat::statusDialogColor(i)}};
        return out;
    }
};
