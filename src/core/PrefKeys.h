#pragma once

#include <QString>

/// Every settings key of the product, under the names the code uses. The stored names never change:
/// settings files of earlier versions rely on them.
namespace PrefKeys {
// Connection and session
inline const QString serverUrl = QStringLiteral("server_url");
/// Ports Auto-Discover asks at besides 8000, as text: "8080, 9000".
inline const QString discoveryPorts = QStringLiteral("discovery_ports");
inline const QString username = QStringLiteral("md_username");
inline const QString displayName = QStringLiteral("md_display_name");
inline const QString userId = QStringLiteral("md_user_id");
inline const QString roomId = QStringLiteral("md_room_id");
inline const QString roomName = QStringLiteral("md_room_name");
/// The signed-in user may set up the practice (the server's word at sign-in).
inline const QString isAdmin = QStringLiteral("md_is_admin");
/// Kept in the keychain, never in the settings file.
inline const QString sessionToken = QStringLiteral("md_session_token");
inline const QString deviceId = QStringLiteral("device_id");
/// The server certificates this PC trusts beyond the system's authorities, as JSON text: each
/// address ("https://host:port") with the fingerprint confirmed for it.
inline const QString serverCertificatePins = QStringLiteral("server_certificate_pins");

// Look and window
inline const QString theme = QStringLiteral("md_theme");
inline const QString viewMode = QStringLiteral("view_mode");
/// The dock's top-left corner once it has been moved, logical pixels.
inline const QString dockPosX = QStringLiteral("dock_pos_x");
inline const QString dockPosY = QStringLiteral("dock_pos_y");
/// The graphics driver was found drawing in software (Mesa's llvmpipe and the like): the window is
/// drawn with Qt's software renderer instead, which costs far less there.
inline const QString softwareRenderer = QStringLiteral("software_renderer");

// Alert player and speech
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
    return QStringLiteral("chime_role_") + roleId;
}
} // namespace PrefKeys
