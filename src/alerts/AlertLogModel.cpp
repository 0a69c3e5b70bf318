#include "alerts/AlertLogModel.h"

#include "domain/BoardFormat.h"

// Board and clock are held by reference and must outlive the model. The log is copied at once, so
// the model is filled without a first refresh().
AlertLogModel::AlertLogModel(const BoardState &board, const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_board(board), m_clock(clock), m_rows(board.alertLog()) {}

int AlertLogModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AlertLogModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PageAlert &page = *m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return page.room + QStringLiteral(" — ") + page.type;
        case ColorRole:
            return page.color;
        case AcknowledgedRole:
            return page.acknowledged;
        case AgeRole:
            return BoardFormat::logAge(page.timestamp, m_clock.now());
        case TimestampRole:
            return BoardFormat::logTimestamp(page.timestamp, page.acknowledged, page.replaced);
        case ReplacedRole:
            return page.replaced;
        default:
            return {};
    }
}

QHash<int, QByteArray> AlertLogModel::roleNames() const {
    return {{TitleRole, "title"}, {ColorRole, "color"},         {AcknowledgedRole, "acknowledged"},
            {AgeRole, "age"},     {TimestampRole, "timestamp"}, {ReplacedRole, "replaced"}};
}

void AlertLogModel::refresh() {
    const QList<PageAlertPtr> &log = m_board.alertLog();
    const int before = int(m_rows.size());
    // Entries only ever arrive at the top and fall off the bottom.
    const qsizetype added = m_rows.isEmpty() ? log.size() : log.indexOf(m_rows.first());
    if (added < 0) {
        beginResetModel();
        m_rows = log;
        endResetModel();
    } else {
        if (added > 0) {
            beginInsertRows({}, 0, int(added) - 1);
            m_rows = log.mid(0, added) + m_rows;
            endInsertRows();
        }
        if (m_rows.size() > log.size()) {
            beginRemoveRows({}, int(log.size()), int(m_rows.size()) - 1);
            m_rows.resize(log.size());
            endRemoveRows();
        }
        if (m_rows != log) { // anything else: start over
            beginResetModel();
            m_rows = log;
            endResetModel();
        } else if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1),
                               {AcknowledgedRole, TimestampRole, ReplacedRole});
        }
    }
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

void AlertLogModel::refreshAges() {
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {AgeRole});
}
