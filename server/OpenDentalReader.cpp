#include "OpenDentalReader.h"

#include "OpenDentalSql.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace mendora::server {

namespace {

const QString kDriver = QStringLiteral("QMYSQL");

// Qt's MySQL driver counts its instances and starts and ends the client library in plain statics:
// making and dropping connections on two threads at once (a poll and a Test Connection) must not
// interleave.
QMutex &driverLock() {
    static QMutex lock;
    return lock;
}

QString errorText(const QSqlError &error) {
    const QString server = error.databaseText().trimmed();
    return server.isEmpty() ? error.text().trimmed() : server;
}

} // namespace

WireStatus wireStatus(const OdAppointment &a) {
    switch (a.aptStatus) {
        case 2:
            return {wire::kDone, QStringLiteral("Complete")};
        case 5:
            return {wire::kBroken, QStringLiteral("Broken")};
        default:
            break;
    }
    // Scheduled (or ASAP): where the patient is, from the times the front desk and the chair set.
    if (a.dismissed)
        return {wire::kDone, QStringLiteral("Dismissed")};
    if (a.seated)
        return {wire::kInChair, QStringLiteral("In Chair")};
    if (a.arrived)
        return {wire::kArrived, QStringLiteral("Arrived")};
    return {wire::kScheduled, QStringLiteral("Scheduled")};
}

QString patientName(const OdAppointment &a) {
    const QString first =
        a.preferredName.trimmed().isEmpty() ? a.firstName.trimmed() : a.preferredName.trimmed();
    const QString last = a.lastName.trimmed();
    if (last.isEmpty() || first.isEmpty())
        return last + first;
    return last + QStringLiteral(", ") + first;
}

OpenDentalConnection::OpenDentalConnection(OdTarget target)
    : m_target(std::move(target)),
      m_name(QStringLiteral("mendora-opendental-") + QUuid::createUuid().toString()) {}

OpenDentalConnection::~OpenDentalConnection() {
    close();
    const QMutexLocker locker(&driverLock());
    QSqlDatabase::removeDatabase(m_name);
}

bool OpenDentalConnection::isOpen() const {
    return QSqlDatabase::database(m_name, false).isOpen();
}

void OpenDentalConnection::close() {
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
}

OdSchedule OpenDentalConnection::readDay(const QDate &day) {
    const bool kept = isOpen();
    OdSchedule schedule = attempt(day);
    if (!schedule.ok && kept) {
        close();
        schedule = attempt(day);
    }
    if (!schedule.ok)
        close(); // the next read starts with a fresh connection
    return schedule;
}

OdSchedule OpenDentalConnection::attempt(const QDate &day) {
    OdSchedule out;
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        out.error = QStringLiteral("Qt's MySQL driver (QMYSQL) is not installed on the server's PC "
                                   "(Debian: libqt6sql6-mysql).");
        return out;
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid()) {
        const QMutexLocker locker(&driverLock());
        db = QSqlDatabase::addDatabase(kDriver, m_name);
    }
    if (!db.isOpen()) {
        db.setHostName(m_target.host);
        db.setPort(m_target.port);
        db.setUserName(m_target.user);
        db.setPassword(m_target.password);
        db.setDatabaseName(m_target.database);
        const int connect = std::max(1, m_target.connectTimeoutSeconds);
        const int read = std::max(1, m_target.readTimeoutSeconds);
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                            "MYSQL_OPT_WRITE_TIMEOUT=%2")
                                 .arg(connect)
                                 .arg(read));
        if (!db.open()) {
            out.error = errorText(db.lastError());
            return out;
        }
    }

    QSqlQuery version(db);
    if (!version.exec(QString::fromLatin1(opendental::kServerVersion)) || !version.next()) {
        out.error = errorText(version.lastError());
        return out;
    }
    out.date = day;
    out.serverVersion = version.value(0).toString().left(opendental::kMaxText);

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromLatin1(opendental::kAppointmentsOfDay))) {
        out.error = errorText(q.lastError());
        return out;
    }
    const QString dayText = day.toString(Qt::ISODate);
    q.addBindValue(dayText);
    q.addBindValue(dayText);
    if (!q.exec()) {
        out.error = errorText(q.lastError());
        return out;
    }
    using namespace opendental;
    while (q.next()) {
        OdAppointment a;
        a.aptNum = q.value(kAptNum).toLongLong();
        a.operatoryNum = q.value(kOperatoryNum).toLongLong();
        a.aptStatus = q.value(kAptStatus).toInt();
        a.aptDateTime = q.value(kAptDateTime).toString();
        a.arrived = q.value(kArrived).toInt() != 0;
        a.seated = q.value(kSeated).toInt() != 0;
        a.dismissed = q.value(kDismissed).toInt() != 0;
        a.lastName = q.value(kLastName).toString();
        a.firstName = q.value(kFirstName).toString();
        a.preferredName = q.value(kPreferredName).toString();
        a.provider = q.value(kProviderAbbr).toString();
        a.procedures = q.value(kProcedures).toString();
        a.operatoryName = q.value(kOperatoryName).toString();
        out.appointments.push_back(std::move(a));
    }
    if (q.lastError().isValid()) { // the read broke off part way
        out.error = errorText(q.lastError());
        out.appointments.clear();
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace mendora::server
