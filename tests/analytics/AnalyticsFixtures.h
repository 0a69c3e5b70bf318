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
  "by_type": [{"label": "Doctor Needed", "count": 3, "color": "#C62828"}, {"label": "Hygiene Stop", "count": 1}]
})";

/// Nothing sent yet: every array empty, no peak hour.
inline const char *const kEmptySummary = R"({"today": 0, "this_week": 0, "peak_hour": null,
  "avg_response_seconds": [], "insights": [], "bottlenecks": [], "pages_per_room": [], "by_hour": [],
  "daily_trend": [], "by_type": []})";
