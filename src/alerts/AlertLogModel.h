#pragma once

#include "core/Clock.h"
#include "domain/BoardState.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// @brief The alert log, newest first, for the history drawer and the history sheet. New pages come
/// in at the top as rows of their own, so an open list keeps its place.
class AlertLogModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the dashboard owns its alert log")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
  public:
    enum Role {
        TitleRole = Qt::UserRole + 1, ///< "{room} — {type}"
        ColorRole,                    ///< the page's colour
        AcknowledgedRole,             ///< bool
        AgeRole,                      ///< "{m}m ago" / "{h}h ago"
        TimestampRole,                ///< "2025-03-03 14:05:09", with "  ✓" once acknowledged
        ReplacedRole,                 ///< bool: the room's newer page took its place
    };

    explicit AlertLogModel(const BoardState &board, const Clock &clock = Clock::system(),
                           QObject *parent = nullptr);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    /// The board changed: new entries at the top, cut ones gone, the rest refreshed.
    void refresh();
    /// Ages move on with the clock; the views ask for fresh ones when they open.
    Q_INVOKABLE void refreshAges();

  Q_SIGNALS:
    void countChanged();

  private:
    const BoardState &m_board;
    const Clock &m_clock;
    QList<PageAlertPtr> m_rows;
};
