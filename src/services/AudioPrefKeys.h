/*
 * Holds the text keys for sound, haptics, speech, quiet-hours and per-role chime settings;
 * changing a key's text cuts it off from any value already stored under the old one.
 */
#pragma once

#include <QString>

/// Settings keys of the alert player and speech.
namespace AudioPrefKeys {
inline const QString alertVolume = QStringLiteral("alert_volume");
inline const QString soundEnabled = QStringLiteral("sound_enabled");
inline const QString hapticsEnabled = QStringLiteral("haptics_enabled");
inline const QString ttsEnabled = QStringLiteral("tts_enabled");
inline const QString quietHoursEnabled = QStringLiteral("quiet_hours_enabled");
inline const QString quietStartHour = QStringLiteral("quiet_start_hour");
inline const QString quietStartMin = QStringLiteral("quiet_start_min");
inline const QString quietEndHour = QStringLiteral("quiet_end_hour");
inline const QString quietEndMin = QStringLiteral("quiet_end_min");
/// "chime_role_{role id}", e.g. "chime_role_doctor needed".
inline QString chimeRole(const QString &roleId) {
    // The id is appended unchanged, so ids that differ in case or spacing give different keys.
    return QStringLiteral("chime_role_") + roleId;
}
} // namespace AudioPrefKeys
