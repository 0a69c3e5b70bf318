/*
 * Reads the paging server's bridge answers into plain values and turns the settings form back into
 * a request body. Data runs in a circle: a status is parsed, fills the form, is edited there, and
 * leaves as JSON for the server. Reading is tolerant of keys that are left out, which fall back to
 * defaults, while a wrong type throws out of the parser to the caller. Writing cleans up typed
 * text and drops incomplete rows, so the form itself may hold anything.
 */
#include "bridge/BridgeData.h"

#include <QDateTime>

namespace BridgeData {

namespace {
// Room names in the operatory map need not be texts: any other value is kept as its JSON text, so
// true becomes "true" and null becomes "null".
QString textOf(const Json &value) {
    // A number 3 becomes "3"; a text is taken as it is.
    return value.is_string() ? jsonText(value) : QString::fromStdString(value.dump());
}
} // namespace

// The fallbacks are the struct's own initial values, so a default is changed in the header alone.
// An answer without "database" keeps "opendental", and one without "poll_interval" keeps 5.
BridgeStatus BridgeStatus::fromJson(const Json &json) {
    Strict::object(json, "the bridge status");
    BridgeStatus s;
    s.configured = Strict::optionalBool(json, "configured").value_or(s.configured);
    s.dbConnected = Strict::optionalBool(json, "db_connected").value_or(s.dbConnected);
    s.dbError = Strict::optionalText(json, "db_error").value_or(s.dbError);
    s.host = Strict::optionalText(json, "host").value_or(s.host);
    s.database = Strict::optionalText(json, "database").value_or(s.database);
    s.pollInterval = Strict::optionalInt(json, "poll_interval").value_or(s.pollInterval);
    s.showProvider = Strict::optionalBool(json, "show_provider").value_or(s.showProvider);
    s.autoAlertOnSeated = Strict::optionalBool(json, "auto_alert_on_seated").value_or(s.autoAlertOnSeated);
    s.autoClearOnComplete =
        Strict::optionalBool(json, "auto_clear_on_complete").value_or(s.autoClearOnComplete);
    s.simulated = Strict::optionalBool(json, "simulated").value_or(s.simulated);
    s.dbEncrypted = Strict::optionalBool(json, "db_encrypted").value_or(s.dbEncrypted);
    s.tls = Strict::optionalBool(json, "tls").value_or(s.tls);
    s.tlsCa = Strict::optionalText(json, "tls_ca").value_or(s.tlsCa);
    s.tlsVerifyHost = Strict::optionalBool(json, "tls_verify_host").value_or(s.tlsVerifyHost);
    // A missing or null map leaves the list empty, which is not an error.
    if (const auto it = json.find("operatory_map"); it != json.end() && !it->is_null())
        for (const auto &[key, value] : Strict::object(*it, "\"operatory_map\"").items())
            s.operatoryMap.append({QString::fromStdString(key), textOf(value)});
    return s;
}

Appointment Appointment::fromJson(const Json &json) {
    Strict::object(json, "an appointment");
    Strict::optionalInt(json, "apt_num"); // their types must fit; the values are not kept
    Strict::optionalInt(json, "operatory_num");
    Appointment a;
    a.roomName = Strict::optionalText(json, "room_name").value_or(QString());
    a.status = Strict::optionalText(json, "status").value_or(QString());
    a.statusCode = Strict::optionalInt(json, "status_code").value_or(0);
    a.aptDatetime = Strict::optionalText(json, "apt_datetime").value_or(QString());
    a.patientName = Strict::optionalText(json, "patient_name").value_or(QString());
    a.provider = Strict::optionalText(json, "provider").value_or(QString());
    a.procedure = Strict::optionalText(json, "procedure").value_or(QString());
    return a;
}

QString Appointment::formattedTime() const {
    QString iso = aptDatetime.trimmed();
    // Position 10 is where the date ends and the time begins, and the size test keeps the access
    // in range. "2025-03-07 09:30:00" becomes "2025-03-07T09:30:00", the ISO form that the parser
    // is asked for.
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    // The written hour and minute: a zone in the text moves nothing.
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (parsed.isValid()) {
        const int hour = parsed.time().hour();
        // The 12-hour clock has no hour 0: 0 and 12 both give 12, and 15 gives 3. So 00:05 reads
        // "12:05 AM", 12:30 reads "12:30 PM" and 15:07 reads "3:07 PM".
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        return QStringLiteral("%1:%2 %3")
            .arg(h12)
            .arg(parsed.time().minute(), 2, 10, QLatin1Char('0'))
            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    // "2025-03-07 09:30:00"-shaped text that still did not parse: its hours and minutes.
    return aptDatetime.size() >= 17 ? aptDatetime.mid(11, 5) : aptDatetime;
}

// Entries keep the server's order. One entry that cannot be read fails the whole schedule, since
// its WireError is not caught here.
TodaySchedule TodaySchedule::fromJson(const Json &json) {
    Strict::object(json, "today's schedule");
    TodaySchedule t;
    if (const auto it = json.find("appointments"); it != json.end() && !it->is_null())
        for (const Json &e : Strict::list(*it, "\"appointments\""))
            t.appointments << Appointment::fromJson(e);
    t.date = Strict::optionalText(json, "date").value_or(QString());
    return t;
}

void ConfigForm::fillFrom(const BridgeStatus &status) {
    // An empty host or database in the status does not wipe what the form holds. The certificate
    // text further down has no such test and is replaced even by an empty one.
    if (!status.host.isEmpty())
        host = status.host;
    if (!status.database.isEmpty())
        database = status.database;
    port = QStringLiteral("3306"); // the status carries no port
    showProvider = status.showProvider;
    autoAlertOnSeated = status.autoAlertOnSeated;
    autoClearOnComplete = status.autoClearOnComplete;
    tls = status.tls;
    tlsCa = status.tlsCa;
    tlsVerifyHost = status.tlsVerifyHost;
    // Cleared first, so filling the form twice does not double the rows; row edits that were not
    // sent are lost.
    operatoryRows.clear();
    for (const auto &[number, room] : status.operatoryMap)
        operatoryRows.append({number, room});
}

Json buildConfigBody(const ConfigForm &form) {
    bool portOk = false;
    // The whole trimmed text must be a decimal number. " 3307 " gives 3307, while "" or "33x"
    // clears portOk and the body then carries 3306.
    const int port = form.port.trimmed().toInt(&portOk, 10);
    // Starts as an object so that a form without usable rows sends {} rather than null.
    Json map = Json::object();
    for (const OpMapEntry &row : form.operatoryRows) {
        const QString number = row.number.trimmed(), room = row.room.trimmed();
        // A row counts once both of its texts are filled in: number "3" with a blank room is left
        // out. The key is the trimmed number, so " 3" and "3" are the same operatory.
        if (!number.isEmpty() && !room.isEmpty())
            map[number.toStdString()] = room.toStdString(); // a later row with the number replaces it
    }
    Json body = Json::object();
    body["host"] = form.host.trimmed().toStdString();
    body["port"] = portOk ? port : 3306;
    body["user"] = form.user.trimmed().toStdString();
    body["password"] = form.password.toStdString(); // as typed: blanks may be part of it
    body["database"] = form.database.trimmed().toStdString();
    // The form has no field for the interval, so the body carries the same 5 seconds that
    // BridgeStatus starts with.
    body["poll_interval"] = 5;
    body["show_provider"] = form.showProvider;
    body["auto_alert_on_seated"] = form.autoAlertOnSeated;
    body["auto_clear_on_complete"] = form.autoClearOnComplete;
    body["tls"] = form.tls;
    body["tls_ca"] = form.tlsCa.toStdString();
    body["tls_verify_host"] = form.tlsVerifyHost;
    body["operatory_map"] = std::move(map);
    return body;
}

} // namespace BridgeData
