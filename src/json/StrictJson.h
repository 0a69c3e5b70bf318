#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

/// Every JSON that crosses the wire is read as ordered_json: key order and integer-vs-float survive.
using Json = nlohmann::ordered_json;

/// @brief Strict reading of one value of a JSON object, shared by the client and the server. A value
/// of the wrong JSON type is never guessed at: the reader reports the fault to the caller's handler,
/// which throws its own error with its own words (the client drops the record, the server answers
/// 400).
namespace StrictJson {

/// What the value should have been.
enum class Kind { Integer, Text, Boolean };

/// What was wrong with it.
enum class Fault {
    Missing,    ///< a required value absent or null
    WrongType,  ///< present and not null, but of another JSON type
    OutOfRange, ///< an integer beyond 64 bits
};

/// Called with the key, the kind wanted, the fault and whether null would have been accepted; it
/// must throw.
using FaultHandler = void (*)(const char *key, Kind kind, Fault fault, bool nullAllowed);

/// An integer (a number with a fraction, even 42.0, is refused); absent or null gives none.
std::optional<qint64> optionalInt(const Json &object, const char *key, FaultHandler fault);
qint64 requiredInt(const Json &object, const char *key, FaultHandler fault);
/// A text; absent or null gives none.
std::optional<QString> optionalText(const Json &object, const char *key, FaultHandler fault);
QString requiredText(const Json &object, const char *key, FaultHandler fault);
/// A boolean; absent or null gives none.
std::optional<bool> optionalBool(const Json &object, const char *key, FaultHandler fault);

} // namespace StrictJson
