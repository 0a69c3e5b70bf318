#include "RoomListModel.h"

RoomListModel::RoomListModel(const BoardState &board, QObject *parent)
    : QAbstractListModel(parent), m_board(board), m_rows(int(board.rooms.size())) {}

int RoomListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant RoomListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.row() >= m_board.rooms.size())
        return {};
    const Room &room = m_board.rooms.at(index.row());
    const PageAlertPtr page = m_board.activePage(room.id);
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return room.name;
    case RoomIdRole:
        return room.id;
    case StatusLabelRole:
        return room.statusLabel();
    case StatusIndexRole:
        return int(room.status);
    case StatusColorRole:
        return room.statusColor();
    case CardColorRole:
        return room.cardColor();
    case NoteRole:
        return room.stickyNote;
    case AlertingRole:
        return page != nullptr;
    case PageTypeRole:
        return page ? page->type : QString();
    case PageColorRole:
        return page ? page->color : QColor();
    case SnoozedRole:
        return m_board.snoozeTimes.contains(room.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomListModel::roleNames() const {
    return {{RoomIdRole, "roomId"},
            {NameRole, "name"},
            {StatusLabelRole, "statusLabel"},
            {StatusIndexRole, "statusIndex"},
            {StatusColorRole, "statusColor"},
            {CardColorRole, "cardColor"},
            {NoteRole, "note"},
            {AlertingRole, "alerting"},
            {PageTypeRole, "pageType"},
            {PageColorRole, "pageColor"},
            {SnoozedRole, "snoozed"}};
}

void RoomListModel::refresh() {
    const int rows = int(m_board.rooms.size());
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        Q_EMIT dataChanged(index(0), index(rows - 1));
    }
}
