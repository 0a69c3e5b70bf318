#pragma once
// Every statement the bridge sends to the practice's Open Dental database, kept in this one file so
// that what the server asks of that database can be read (and reviewed) in one place. All of them only
// read: the bridge's database user needs SELECT on appointment, patient, provider and operatory and
// nothing else. Values go in as bound parameters, never as text pasted into a statement.

namespace mendora::server::opendental {

// "Today" is not asked of the database: its session may run in another time zone than the practice,
// and then the evening would show tomorrow's schedule. The paging server's own date is bound instead.

// However large the practice's database, one read holds at most this many appointments, each text
// at most this many characters: a day never has more, and a strange database must not fill the
// server's memory or keep the board waiting.
inline constexpr int kMaxAppointments = 2000;
inline constexpr int kMaxText = 255;

// The appointments of one day (bound twice: the day, as yyyy-MM-dd) that stand in the schedule:
// AptStatus 1 Scheduled, 2 Complete, 4 ASAP (older versions), 5 Broken. Left out: 3 the unscheduled
// list, 6 planned, 7 and 8 patient notes, none of which is a patient in a chair.
// Open Dental stores a time that is not set as 0001-01-01, so a time counts from 1880 on, as Open
// Dental reads them itself. A hygiene appointment is shown under its hygienist.
inline constexpr const char *kAppointmentsOfDay =
    "SELECT a.AptNum, a.Op, a.AptStatus, DATE_FORMAT(a.AptDateTime, '%Y-%m-%d %H:%i:%s'),"
    " COALESCE(YEAR(a.DateTimeArrived) > 1880, 0), COALESCE(YEAR(a.DateTimeSeated) > 1880, 0),"
    " COALESCE(YEAR(a.DateTimeDismissed) > 1880, 0),"
    " CAST(LEFT(COALESCE(p.LName, ''), 255) AS CHAR(255)), CAST(LEFT(COALESCE(p.FName, ''), 255) AS "
    "CHAR(255)),"
    " CAST(LEFT(COALESCE(p.Preferred, ''), 255) AS CHAR(255)),"
    " CAST(LEFT(COALESCE(CASE WHEN a.IsHygiene <> 0 AND a.ProvHyg <> 0 THEN hyg.Abbr END, doc.Abbr, ''), 255)"
    " AS CHAR(255)),"
    " a.ProcDescript, CAST(LEFT(COALESCE(o.OpName, ''), 255) AS CHAR(255))"
    // The day's first 2,000 in the appointment table's own order (its AptDateTime index), so a huge
    // table is neither sorted whole nor joined whole; texts as short strings, so nothing spills to disk.
    " FROM (SELECT AptNum, PatNum, AptStatus, Op, ProvNum, ProvHyg, AptDateTime, IsHygiene,"
    " DateTimeArrived, DateTimeSeated, DateTimeDismissed,"
    " CAST(LEFT(COALESCE(ProcDescript, ''), 255) AS CHAR(255)) AS ProcDescript"
    " FROM appointment"
    " WHERE AptDateTime >= CAST(? AS DATE) AND AptDateTime < CAST(? AS DATE) + INTERVAL 1 DAY"
    " AND AptStatus IN (1, 2, 4, 5)"
    " ORDER BY AptDateTime, AptNum LIMIT 2000) a"
    " LEFT JOIN patient p ON p.PatNum = a.PatNum"
    " LEFT JOIN provider doc ON doc.ProvNum = a.ProvNum"
    " LEFT JOIN provider hyg ON hyg.ProvNum = a.ProvHyg"
    " LEFT JOIN operatory o ON o.OperatoryNum = a.Op"
    " ORDER BY a.AptDateTime, o.ItemOrder, a.AptNum";
static_assert(kMaxAppointments == 2000 && kMaxText == 255, "the statement above spells both out");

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
