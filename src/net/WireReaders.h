#pragma once

#include "json/StrictJson.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

/// @brief A record that cannot be read: a required key missing or a key of the wrong JSON type.
/// The caller drops the whole answer or event that held it.
class WireError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Parses a body as JSON; throws WireError when it is not JSON.
Json parseJsonBody(const QByteArray &body);

/// @brief The colour rule: the first "#" becomes "FF", the text is read as a base-16 number and its
/// low 32 bits are ARGB. "#1565C0" → 0xFF1565C0; "#80FF0000" keeps alpha 0x80; no "#" → alpha 0.
std::optional<QColor> colorFromWire(const QString &text);

/// @brief Reads an ISO 8601 date-time as local time (mostly as the local zone's offset at that
/// moment, which shows the same wall time); none when the text is not one.
std::optional<QDateTime> dateTimeFromWire(const QString &text);
/// The local zone's offsets are asked again: after a change of the system's time zone (they are
/// otherwise kept for a minute).
void forgetLocalOffsets();

QString jsonText(const Json &value); ///< the text of a JSON string (UTF-8)

// Tolerant readers for pushed events: they never fail.
namespace Wire {
/// The value under key when it is a text, else fallback.
QString readText(const Json &map, const char *key, const QString &fallback = QString());
/// The value when an integer; a non-integral number truncated towards zero; a text holding an
/// integer parsed; anything else −1.
qint64 readInteger(const Json &map, const char *key);
/// readText(map, "color") by the colour rule; empty or unreadable gives the alert red 0xFFFF5252.
QColor readColor(const Json &map);
} // namespace Wire

// Strict readers for records (StrictJson in the client's words): they throw WireError on a wrong
// JSON type.
namespace Strict {
/// A required integer (a number with a fraction, even 42.0, is refused).
qint64 requiredInt(const Json &map, const char *key);
/// A required text.
QString requiredText(const Json &map, const char *key);
/// An integer or null; absent or null gives none.
std::optional<qint64> optionalInt(const Json &map, const char *key);
/// A text or null; absent or null gives none.
std::optional<QString> optionalText(const Json &map, const char *key);
/// A boolean or null; absent or null gives none.
std::optional<bool> optionalBool(const Json &map, const char *key);
/// The value must be a JSON object.
const Json &object(const Json &value, const char *what);
/// The value must be a JSON list.
const Json &list(const Json &value, const char *what);
} // namespace Strict
