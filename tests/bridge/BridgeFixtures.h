/*
 * Holds three JSON answers as raw string constants: a connected status, a failed one and a day's
 * schedule. They are inline, so several test sources can include them without duplicate
 * definitions.
 */
#pragma once

#include <QByteArray>

// The bridge's answers as a server gives them.

inline const QByteArray kConnectedStatus = R"J({
  "configured": true, "db_connected": true, "db_error": "", "host": "10.0.0.5", "port": 3307,
  "user": "od_reader", "database": "opendental", "poll_interval": 10, "show_provider": false,
  "auto_alert_on_seated": true, "auto_clear_on_complete": false,
  "operatory_map": {"3": "Op 1", "7": 2, "1": "Hygiene"}, "simulated": false
})J";

// The error text contains a closing bracket followed by a quote, which would end a plain raw
// string early, hence the J delimiter.
inline const QByteArray kFailedStatus = R"J({
  "configured": true, "db_connected": false, "host": "10.0.0.5", "database": "od_main",
  "db_error": "Access denied for user 'od_reader'@'10.0.0.9' (using password: YES)"
})J";

// The times are written both with a space and with a T, and the last entry has empty texts.
inline const QByteArray kTodaySchedule = R"J({
  "date": "2026-03-02",
  "appointments": [
    {"apt_num": 11, "operatory_num": 3, "room_name": "Op 1", "status": "Complete", "status_code": 4,
     "apt_datetime": "2026-03-02 08:00:00", "patient_name": "Ada Lovelace", "provider": "DOC1", "procedure": "Prophy"},
    {"apt_num": 12, "operatory_num": 3, "room_name": "Op 1", "status": "In Chair", "status_code": 2,
     "apt_datetime": "2026-03-02T13:30:00", "patient_name": "Alan Turing", "provider": "DOC1",
     "procedure": "Crown prep, build-up, impression and temporary crown on tooth 14"},
    {"apt_num": 13, "operatory_num": 7, "room_name": "2", "status": "Scheduled", "status_code": 1,
     "apt_datetime": "2026-03-02T00:07:00", "patient_name": "Grace Hopper", "provider": "", "procedure": ""}
  ]
})J";
