#pragma once

// Chat answers for the tests, kept out of the test sources so that moc never reads their texts.

/// Three colleagues; "maria" is the signed-in user in most tests.
inline const char *const kUsers = R"([
  {"id": 1, "user_name": "drpatel", "display_name": "Dr. Priya Patel"},
  {"id": 3, "username": "MARIA", "display_name": "Maria Gomez"},
  {"id": 4, "user_name": "tom", "display_name": null},
  {"id": null, "user_name": null, "username": null, "display_name": null}
])";

/// Everyone's lines and direct lines both ways, out of time order.
inline const char *const kHistory = R"({"messages": [
  {"id": 1, "user_name": "drpatel", "display_name": "Dr. Priya Patel", "message": "pt in chair",
   "created_at": "2026-03-02T09:05:00", "recipient_user_id": null},
  {"id": 2, "user_name": "tom", "message": "running 5 late", "created_at": "2026-03-02T09:01:00",
   "recipient_user_id": 3},
  {"id": 3, "user_name": "maria", "display_name": "Maria Gomez", "message": "ok thanks",
   "created_at": "2026-03-02T09:02:00", "recipient_user_id": 4},
  {"id": 4, "user_name": "drpatel", "message": "for tom only", "created_at": "2026-03-02T09:03:00",
   "recipient_user_id": 4},
  {"id": 5, "message": null, "created_at": "not a time", "recipient_user_id": 0}
]})";
