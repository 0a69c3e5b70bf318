#pragma once

#include <QTime>

/// @brief The stored quiet-hours window, in local time. Tones of every role but emergency are held
/// silent inside it.
struct QuietHours {
    bool enabled = false;
    QTime start{12, 0};
    QTime end{13, 0};

    /// True when `time` lies in [start, end). A window whose end is before its start runs over
    /// midnight. A window with equal ends is empty: a slip of the time picker must not silence the
    /// whole day.
    [[nodiscard]] bool contains(QTime time) const;

    /// Reads quiet_hours_enabled, quiet_start_hour/min and quiet_end_hour/min (absent or out of
    /// range: the defaults).
    static QuietHours load();
};
