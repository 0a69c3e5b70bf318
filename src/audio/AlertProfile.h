#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// Queue priority of an alert tone; urgent comes first.
enum class AlertPriority { urgent, normal, low };

/// "AlertPriority.urgent" and so on, the form the diagnostic log uses.
[[nodiscard]] QString alertPriorityText(AlertPriority priority);

/// @brief The tone, queue priority and vibration rhythm of one alert type.
struct AlertProfile {
    QString asset; // built-in asset path, e.g. "sounds/chime_high.wav"
    AlertPriority priority = AlertPriority::low;
    std::vector<int> hapticPattern; // ms, alternating pause and vibration, starting with a pause
};

namespace AlertTones {
/// The role id that stands for every alert type without a row of its own.
inline const QString defaultRole = QStringLiteral("default");
/// The role whose tones play even during quiet hours.
inline const QString emergencyRole = QStringLiteral("emergency");

/// The alert type name as the profile table compares it: trimmed and lower-case.
[[nodiscard]] QString normaliseKey(const QString &alertTypeName);

/// The table's row for a normalised key, or the fallback profile (ping, low).
[[nodiscard]] const AlertProfile &profileFor(const QString &key);

/// The role a normalised key belongs to: the key itself when the table has a row for it, else "default".
[[nodiscard]] QString roleFor(const QString &key);

/// The seven role ids in display order (the table's keys, then "default").
[[nodiscard]] const QStringList &roleIds();

/// The four built-in tone ids ("chime_high", "chime_mellow", "alarm_rapid", "ping").
[[nodiscard]] const QStringList &toneIds();

/// "sounds/{tone id}.wav".
[[nodiscard]] QString assetOfTone(const QString &toneId);
} // namespace AlertTones
