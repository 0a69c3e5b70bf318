/*
 * Reads single integer, text and boolean members of a JSON object, keeping an absent value apart
 * from a faulty one. The public functions look the key up with present(), check the JSON type and
 * pass a fault to the caller's handler through report(). Since report() never returns, the code
 * after each check may rely on that check having held.
 */
#include "json/StrictJson.h"

#include <limits>

namespace StrictJson {
namespace {
/// The value under key, none when it is absent or null.
const Json *present(const Json &object, const char *key) {
    // On a value that is not an object, find() gives end(), so the key counts as absent.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void report(FaultHandler fault, const char *key, Kind kind, Fault what, bool nullAllowed) {
    fault(key, kind, what, nullAllowed);
    std::abort(); // a handler that returns has broken its contract
}

std::optional<qint64> readInt(const Json &object, const char *key, FaultHandler fault, bool required) {
    const Json *value = present(object, key);
    if (!value) {
        if (required)
            report(fault, key, Kind::Integer, Fault::Missing, false);
        return std::nullopt;
    }
    if (!value->is_number_integer())
        report(fault, key, Kind::Integer, Fault::WrongType, !required);
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 passes the
    // integer check but would turn negative as qint64. A number too large even for quint64 is
    // parsed as floating point and has already been reported as WrongType.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        report(fault, key, Kind::Integer, Fault::OutOfRange, !required);
    return value->get<qint64>();
}

std::optional<QString> readText(const Json &object, const char *key, FaultHandler fault, bool required) {
    const Json *value = present(object, key);
    if (!value) {
        if (required)
            report(fault, key, Kind::Text, Fault::Missing, false);
        return std::nullopt;
    }
    if (!value->is_string())
        report(fault, key, Kind::Text, Fault::WrongType, !required);
    return QString::fromStdString(value->get_ref<const std::string &>());
}
} // namespace

std::optional<qint64> optionalInt(const Json &object, const char *key, FaultHandler fault) {
    return readInt(object, key, fault, false);
}

qint64 requiredInt(const Json &object, const char *key, FaultHandler fault) {
    // The dereference relies on required being true: an absent or null value ends in report()
    // instead of coming back as nullopt.
    return *readInt(object, key, fault, true);
}

std::optional<QString> optionalText(const Json &object, const char *key, FaultHandler fault) {
    return readText(object, key, fault, false);
}

QString requiredText(const Json &object, const char *key, FaultHandler fault) {
    return *readText(object, key, fault, true);
}

std::optional<bool> optionalBool(const Json &object, const char *key, FaultHandler fault) {
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        report(fault, key, Kind::Boolean, Fault::WrongType, true);
    return value->get<bool>();
}

} // namespace StrictJson
