/*
 * Decides whether a time falls in the daily quiet window, and builds that window from the
 * preferences. Times are compared as distances from the start, so a window over midnight needs no
 * case of its own.
 */
#include "audio/QuietHours.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"

bool QuietHours::contains(QTime time) const {
    if (!enabled || !start.isValid() || !end.isValid() || start == end)
        return false;
    if (!time.isValid())
        return false;
    // Both offsets measured forward from the start, round the clock.
    constexpr int day = 24 * 60 * 60 * 1000;
    // From 22:00 to 06:00, 01:00 lies -21 h from the start; adding a day gives offset 3 h against
    // length 8 h, so it is inside.
    const int offset = (start.msecsTo(time) + day) % day;
    const int length = (start.msecsTo(end) + day) % day;
    return offset < length;
}

QuietHours QuietHours::load() {
    const Preferences &prefs = Preferences::instance();
    auto readTime = [&prefs](const QString &hourKey, const QString &minKey, QTime fallback) {
        const QTime t(prefs.getInt(hourKey, fallback.hour()), prefs.getInt(minKey, fallback.minute()));
        // One bad part discards both: hour 25 with minute 30 gives the whole fallback.
        return t.isValid() ? t : fallback;
    };
    QuietHours q;
    q.enabled = prefs.getBool(PrefKeys::quietHoursEnabled, false);
    q.start = readTime(PrefKeys::quietStartHour, PrefKeys::quietStartMin, QTime(12, 0));
    q.end = readTime(PrefKeys::quietEndHour, PrefKeys::quietEndMin, QTime(13, 0));
    return q;
}
