#pragma once

// Summaries for the analytics tests. Kept out of the test sources: moc does not read a raw string
// holding "#" correctly.

/// Every section filled, in the shapes the server sends.
inline const char *const kFullSummary = R"({
  "today": 12, "this_week": 57,
  "peak_hour": {"hour": 0, "count": 9},
  "avg_response_seconds": [{"name": "Op 1", "avg_seconds": 100, "total": 4},
                           {"name": "Op 2", "avg_seconds": 250, "total": "7"},
                           {"name": "Lab", "avg_seconds": null, "total": 0}],
  "insights": ["Op 2 waits longest", "Mornings are busiest"],
  "bottlenecks": [{"name": "Op 2", "avg_seconds": 250, "total": 7}],
  "pages_per_room": [{"name": "Operatory 3", "count": 7, "color": "#1565C0"},
                     {"name": "Reception", "count": 2, "color": "not a colour"}],
  "by_hour": [{"hour": 14, "count": 3}, {"hour": 15, "count": 10}],
  "daily_trend": [{"day": "2025-03-07", "count": 2}],
  "by_type": [{"label": "Doctor Needed", "count": 3, "color": "#C62828"}, {"label": "Hygiene Stop", "count": 1}],
  "median_on_my_way_seconds": [{"name": "Op 1", "median_seconds": 42, "answered": 3},
                               {"name": "Op 2", "median_seconds": 250.5, "answered": 7}]
})";

/// Nothing sent yet: every array empty, no peak hour.
inline const char *const kEmptySummary = R"({"today": 0, "this_week": 0, "peak_hour": null,
  "avg_response_seconds": [], "insights": [], "bottlenecks": [], "pages_per_room": [], "by_hour": [],
  "daily_trend": [], "by_type": []})";

/// For the exports: a room name with a comma and quotes, a formula-like insight, fractional seconds.
inline const char *const kExportSummary = R"json({
  "today": 4, "this_week": 21,
  "pages_per_room": [{"name": "Op 1, North", "count": 7, "color": "#1565C0"},
                     {"name": "The \"Blue\" Room", "count": 2}],
  "daily_trend": [{"day": "2025-03-06", "count": 3}, {"day": "2025-03-07", "count": 1}],
  "by_type": [{"label": "Doctor Needed", "count": 5}, {"label": "-Hygiene", "count": -1}],
  "avg_response_seconds": [{"name": "Op 1, North", "avg_seconds": 93.5, "total": 6},
                           {"name": "Lab", "avg_seconds": 45.7, "total": null},
                           {"name": "X-Ray", "avg_seconds": 120.0}],
  "insights": ["=HYPERLINK(\"http://x\")", "Mornings, mostly"],
  "median_on_my_way_seconds": [{"name": "Op 1, North", "median_seconds": 38.5, "answered": 5}]
})json";
