#pragma once

// Answers of "/pages" for the history's tests. Kept out of the test sources: moc does not read a
// raw string holding "#" correctly.
#include <QByteArray>

// Deliberately not in time order. Read at 10:00 on March 5, the last entry has no time and comes
// first, then 09:30, 09:07 and the day before.
inline const char *const kMixedAnswer = R"({"pages": [
            {"room": "Op 1", "type": "Doctor Needed", "color": "#C62828", "created_at": "2026-03-05T09:07:00", "acknowledged": true},
            {"room_name": "Op 2", "button_label": "Hygiene Stop", "color_hex": "#2E7D32", "ts": "2026-03-05T09:30:00"},
            {"room": null, "room_name": "Lab", "created_at": null, "ts": "2026-03-04T16:00:00", "acknowledged": null},
            {}
        ]})";

// Op 1 is sent before the later Op 2, so sorting is visible. The seconds are shown as 12.4 to
// 0:12, 195 to 3:15 and 3725 to 1:02:05.
inline const QByteArray kFourPages = R"({"pages": [
    {"room": "Op 1", "type": "Doctor Needed", "color": "#C62828", "created_at": "2026-03-05T09:07:00", "acknowledged": true,
     "first_response_seconds": 12.4, "response_seconds": 195.0},
    {"room": "Op 2", "type": "Patient Ready", "color": "#2E7D32", "created_at": "2026-03-05T11:42:00", "first_response_seconds": 3725},
    {"room_name": "Lab", "button_label": "Hygiene Stop", "color_hex": "#6A1B9A", "ts": "2026-03-04T16:20:00"},
    {"room": "Front Desk", "type": "Assistant Needed", "color": "F57C00", "created_at": "2026-03-03T08:15:00", "acknowledged": true}
]})";

// X-Ray paged at 9:00, answered "On my way" after 30 s, and paged again at 9:12 before anyone
// cleared it; the newer page cleared at 9:23.
inline const QByteArray kReplacedPages = R"([
    {"room": "X-Ray", "type": "Doctor Needed", "color": "#C62828", "created_at": "2026-03-05T09:12:00",
     "acknowledged": true, "response_seconds": 660.0, "replaced": false, "replaced_at": null},
    {"room": "X-Ray", "type": "Doctor Needed", "color": "#C62828", "created_at": "2026-03-05T09:00:00",
     "acknowledged": false, "response_seconds": null, "first_response_seconds": 30.0,
     "replaced": true, "replaced_at": "2026-03-05T09:12:00"}
])";
