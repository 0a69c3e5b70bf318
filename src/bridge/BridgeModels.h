#pragma once

#include "bridge/BridgeData.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// @brief Today's schedule as cards: patient, room, provider, procedure, time, status and its look
/// ("seated", "done" or "waiting"), and the whole card in one line for a screen reader.
class AppointmentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

  public:
    enum Role {
        PatientRole = Qt::UserRole + 1,
        RoomRole,
        ProviderRole,
        ProcedureRole,
        TimeRole,
        StatusRole,
        LookRole,
        SummaryRole
    };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    void setAppointments(const QList<BridgeData::Appointment> &appointments);

  private:
    QList<BridgeData::Appointment> m_appointments;
};

/// @brief The Configure tab's operatory rows, each an operatory number and a room name as typed.
/// The rows are edited in place through setData.
class OperatoryRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

  public:
    enum Role { NumberRole = Qt::UserRole + 1, RoomRole };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<BridgeData::OpMapEntry> &rows() const { return m_rows; }
    void setRows(const QList<BridgeData::OpMapEntry> &rows);
    void append();
    void remove(int row);

  private:
    QList<BridgeData::OpMapEntry> m_rows;
};
