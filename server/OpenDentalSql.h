#pragma once
// Every statement the bridge sends to the practice's Open Dental database, kept in this one file so
// that what the server asks of that database can be read (and reviewed) in one place. All of them only
// read: the bridge's database user needs SELECT on appointment, patient, provider and operatory and
// nothing else. Values go in as bound parameters, never as text pasted into a statement.

namespace mendora::server::opendental {

// The database server's date and version. The schedule is the practice's day, so "today" is the day
// on the server that keeps it, not on the PC this server runs on.
inline constexpr const char *kServerToday = "SELECT DATE_FORMAT(CURDATE(), '%Y-%m-%d'), VERSION()";

// The appointments of one day (bound twice: the day, as yyyy-MM-dd) that stand in the schedule:
// AptStatus 1 Scheduled, 2 Complete, 4 ASAP (older versions), 5 Broken. Left out: 3 the unscheduled
// list, 6 planned, 7 and 8 patient notes, none of which is a patient in a chair.
// Open Dental stores a time that is not set as 0001-01-01, so a time counts from 1880 on, as Open
// Dental reads them itself. A hygiene appointment is shown under its hygienist.
inline constexpr const char *kAppointmentsOfDay =
    "SELECT a.AptNum, a.Op, a.AptStatus, DATE_FORMAT(a.AptDateTime, '%Y-%m-%d %H:%i:%s'),"
    " COALESCE(YEAR(a.DateTimeArrived) > 1880, 0), COALESCE(YEAR(a.DateTimeSeated) > 1880, 0),"
    " COALESCE(YEAR(a.DateTimeDismissed) > 1880, 0),"
    " COALESCE(p.LName, ''), COALESCE(p.FName, ''), COALESCE(p.Preferred, ''),"
    " COALESCE(CASE WHEN a.IsHygiene <> 0 AND a.ProvHyg <> 0 THEN hyg.Abbr END, doc.Abbr, ''),"
    " COALESCE(a.ProcDescript, ''), COALESCE(o.OpName, '')"
    " FROM appointment a"
    " LEFT JOIN patient p ON p.PatNum = a.PatNum"
    " LEFT JOIN provider doc ON doc.ProvNum = a.ProvNum"
    " LEFT JOIN provider hyg ON hyg.ProvNum = a.ProvHyg"
    " LEFT JOIN operatory o ON o.OperatoryNum = a.Op"
    " WHERE a.AptDateTime >= CAST(? AS DATE) AND a.AptDateTime < CAST(? AS DATE) + INTERVAL 1 DAY"
    " AND a.AptStatus IN (1, 2, 4, 5)"
    " ORDER BY a.AptDateTime, o.ItemOrder, a.AptNum";

// The columns of kAppointmentsOfDay, in order.
enum AppointmentColumn {
    kAptNum,
    kOperatoryNum,
    kAptStatus,
    kAptDateTime,
    kArrived,
    kSeated,
    kDismissed,
    kLastName,
    kFirstName,
    kPreferredName,
    kProviderAbbr,
    kProcedures,
    kOperatoryName,
};

} // namespace mendora::server::opendental
