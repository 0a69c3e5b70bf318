#pragma once
// Wire helpers: ordered JSON (key order and integer/float kept as sent), strict field readers that
// turn bad input into a 400 answer, and the ISO 8601 time texts every answer and event carries.

#include "json/StrictJson.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace mendora::server {

using ::Json;

/// @brief Thrown by request handlers; the dispatcher turns it into {"detail": ...} with the status.
class HttpError : public std::runtime_error {
  public:
    HttpError(int status, const QString &detail)
        : std::runtime_error(detail.toStdString()), m_status(status) {}
    [[nodiscard]] int status() const { return m_status; }

  private:
    int m_status;
};

[[nodiscard]] inline std::string str(const QString &s) {
    return s.toStdString();
}
[[nodiscard]] inline QString qstr(const std::string &s) {
    return QString::fromStdString(s);
}

/// @brief Local time with its UTC offset and milliseconds, e.g. 2025-03-07T09:07:00.000+01:00.
[[nodiscard]] QString isoTime(qint64 msecsSinceEpoch);
[[nodiscard]] Json isoOrNull(const std::optional<qint64> &msecsSinceEpoch);

/// @brief Compact UTF-8 text of a value; invalid UTF-8 is replaced rather than thrown on.
[[nodiscard]] QByteArray dumpBytes(const Json &value);
[[nodiscard]] QString dumpText(const Json &value);

/// @brief Parses a body that must be one JSON object. An empty body gives {} when allowEmpty.
[[nodiscard]] Json parseObject(const QByteArray &body, bool allowEmpty = false);

// Strict readers (StrictJson in the server's words). A missing key or null gives nullopt for the
// opt* forms; a present value of the wrong JSON type is always a 400.
[[nodiscard]] std::optional<qint64> optInt(const Json &obj, const char *key);
[[nodiscard]] qint64 reqInt(const Json &obj, const char *key);
[[nodiscard]] std::optional<QString> optString(const Json &obj, const char *key);
[[nodiscard]] QString reqString(const Json &obj, const char *key);
[[nodiscard]] std::optional<bool> optBool(const Json &obj, const char *key);

/// @brief "#RRGGBB" with hexadecimal digits, normalised to upper case; anything else is a 400.
[[nodiscard]] QString reqColor(const QString &text, const char *key);

} // namespace mendora::server
