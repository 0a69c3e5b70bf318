/*
 * Feeds two flat lists to QML: the day's appointments, replaced as a whole and not editable, and
 * the operatory rows, which the user edits, adds and removes. Both hold plain BridgeData values
 * and work out what a view asks for at the moment it asks. Each change to the stored lists is
 * announced through Qt's model calls, with the begin call before the change and the end call after
 * it; views lose track of the rows if that order is broken.
 */
#include "bridge/BridgeModels.h"

// A valid parent means a view is asking for children of a row, and rows in a flat list have none.
int AppointmentListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_appointments.size());
}

QVariant AppointmentListModel::data(const QModelIndex &index, int role) const {
    // Refuses an index that is invalid, nested, out of range or from another model, so the row
    // lookup below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BridgeData::Appointment &a = m_appointments.at(index.row());
    switch (role) {
        case PatientRole:
            return a.patientName;
        case RoomRole:
            return a.roomName;
        case ProviderRole:
            return a.provider;
        case ProcedureRole:
            return a.procedure;
        case TimeRole:
            return a.formattedTime();
        case StatusRole:
            return a.status;
        // A status code the server left out was read as 0 and so shows as "waiting".
        case LookRole:
            // Only "in chair" and "complete" have a look of their own.
            return a.statusCode == 2
                       ? QStringLiteral("seated")
                       : (a.statusCode == 4 ? QStringLiteral("done") : QStringLiteral("waiting"));
        case SummaryRole: {
            // Empty fields are removed before joining, so no stray commas are read out: a card
            // with just the room "Op 2" and the status "Here" gives "Op 2, Here".
            QStringList parts{a.patientName, a.roomName,        a.provider,
                              a.procedure,   a.formattedTime(), a.status};
            parts.removeAll(QString());
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

// QML delegates bind to these names, so renaming one here means changing the delegates too.
QHash<int, QByteArray> AppointmentListModel::roleNames() const {
    return {{PatientRole, "patientName"}, {RoomRole, "roomName"},  {ProviderRole, "provider"},
            {ProcedureRole, "procedure"}, {TimeRole, "time"},      {StatusRole, "status"},
            {LookRole, "look"},           {SummaryRole, "summary"}};
}

void AppointmentListModel::setAppointments(const QList<BridgeData::Appointment> &appointments) {
    beginResetModel();
    m_appointments = appointments;
    endResetModel();
}

int OperatoryRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OperatoryRowModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BridgeData::OpMapEntry &row = m_rows.at(index.row());
    switch (role) {
        case NumberRole:
            return row.number;
        case RoomRole:
            return row.room;
        default:
            return {};
    }
}

bool OperatoryRowModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    BridgeData::OpMapEntry &row = m_rows[index.row()];
    // For an unknown role this refers to the room, but the test below returns before anything is
    // written.
    QString &field = role == NumberRole ? row.number : row.room;
    // An unchanged text returns false and emits nothing, so a field that writes back the value it
    // was just given does not set off another update.
    if ((role != NumberRole && role != RoomRole) || field == value.toString())
        return false;
    field = value.toString();
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags OperatoryRowModel::flags(const QModelIndex &index) const {
    return index.isValid() ? QAbstractListModel::flags(index) | Qt::ItemIsEditable
                           : QAbstractListModel::flags(index);
}

QHash<int, QByteArray> OperatoryRowModel::roleNames() const {
    return {{NumberRole, "number"}, {RoomRole, "room"}};
}

void OperatoryRowModel::setRows(const QList<BridgeData::OpMapEntry> &rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void OperatoryRowModel::append() {
    // The new row's index is the old size: with 3 rows, row 3 is inserted. It starts blank, and
    // buildConfigBody leaves it out until both texts are filled.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(BridgeData::OpMapEntry());
    endInsertRows();
}

void OperatoryRowModel::remove(int row) {
    // beginRemoveRows needs a row that exists, so an index outside the list is ignored before it
    // is called.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}
