#pragma once

#include "net/WireReaders.h"

#include <QList>
#include <QPair>
#include <QString>

/// @brief The Open Dental bridge as the paging server reports it: its status, today's schedule, and
/// the settings form sent back to configure or test it.
namespace BridgeData {

/// Operatory number → room name, in the order the server gave (or the form holds).
using OperatoryMap = QList<QPair<QString, QString>>;

struct BridgeStatus {
    bool configured = false;
    bool dbConnected = false;
    QString dbError;
    QString host;
    QString database = QStringLiteral("opendental");
    qint64 pollInterval = 5; ///< seconds
    bool showProvider = true;
    bool autoAlertOnSeated = false;
    bool autoClearOnComplete = true;
    bool simulated = false;   ///< the demo practice's made-up database
    bool dbEncrypted = false; ///< the link to the database is TLS
    bool tls = false;
    QString tlsCa; ///< the authority's certificate, PEM
    bool tlsVerifyHost = true;
    OperatoryMap operatoryMap;

    /// A "/od_bridge/status" answer: a present key of the wrong JSON type throws WireError.
    static BridgeStatus fromJson(const Json &json);
};

struct Appointment {
    QString roomName;
    QString status;
    qint64 statusCode = 0;
    QString aptDatetime;
    QString patientName;
    QString provider;
    QString procedure;

    /// One schedule entry: a present key of the wrong JSON type throws WireError.
    static Appointment fromJson(const Json &json);
    /// "{h}:{mm} AM|PM" as written in the text, no zone conversion; otherwise characters 12 to 16
    /// of a long enough text, or the text itself.
    [[nodiscard]] QString formattedTime() const;
};

struct TodaySchedule {
    QList<Appointment> appointments;
    QString date;

    /// A "/od_bridge/today" answer. Throws WireError when it cannot be read.
    static TodaySchedule fromJson(const Json &json);
};

/// One row of the form's operatory map, as typed.
struct OpMapEntry {
    QString number;
    QString room;
};

/// The Configure tab's form, as typed.
struct ConfigForm {
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("3306");
    QString database = QStringLiteral("opendental");
    QString user = QStringLiteral("root");
    QString password;
    bool showProvider = true;
    bool autoAlertOnSeated = false;
    bool autoClearOnComplete = true;
    bool tls = false;          ///< require TLS to the database
    QString tlsCa;             ///< the authority that signs its certificate, PEM ("": the system's)
    bool tlsVerifyHost = true; ///< its certificate must name the host
    QList<OpMapEntry> operatoryRows;

    /// Takes what a status carries; the user, password and unsaved texts the status lacks stay.
    void fillFrom(const BridgeStatus &status);
};

/// The body of a configure or test request, keys in their fixed order.
Json buildConfigBody(const ConfigForm &form);

} // namespace BridgeData
