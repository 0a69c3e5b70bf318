#pragma once

#include "BoardState.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// @brief The rooms of the board with their status, note, waiting page and snooze, for the views.
class RoomListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
  public:
    enum Role {
        RoomIdRole = Qt::UserRole + 1, ///< int
        NameRole,                      ///< text
        StatusLabelRole,               ///< text, e.g. "Patient Seated"
        StatusIndexRole,               ///< int, position in the status list
        StatusColorRole,               ///< colour
        CardColorRole,                 ///< colour
        NoteRole,                      ///< text
        AlertingRole,                  ///< bool: a page waits in the room
        PageTypeRole,                  ///< text: the waiting page's alert type
        PageColorRole,                 ///< colour
        SnoozedRole,                   ///< bool
    };

    explicit RoomListModel(const BoardState &board, QObject *parent = nullptr);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// The board changed: rows come and go with the room list, the rest is refreshed.
    void refresh();

  private:
    const BoardState &m_board;
    int m_rows = 0;
};
