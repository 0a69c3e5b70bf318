#include "net/WireReaders.h"

#include <cmath>
#include <limits>

Json parseJsonBody(const QByteArray &body) {
    try {
        return Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::exception &e) {
        throw WireError(std::string("body is not JSON: ") + e.what());
    }
}

QString jsonText(const Json &value) {
    return QString::fromStdString(value.get_ref<const std::string &>());
}

namespace {
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

std::optional<QColor> colorFromWire(const QString &text) {
    QString digits = text;
    const qsizetype hash = digits.indexOf(u'#');
    if (hash >= 0)
        digits.replace(hash, 1, QStringLiteral("FF"));
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    // Up to 16 hex digits fit a 64-bit number; only the low 32 bits are kept anyway.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | quint64(d);
    }
    if (negative)
        value = ~value + 1; // two's complement, as a signed parse would give
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

std::optional<QDateTime> dateTimeFromWire(const QString &text) {
    QString iso = text.trimmed();
    // "2025-03-03 14:05:09" is as common on the wire as the "T" form.
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

QString Wire::_mStr(const Json &map, const char *key, const QString &fallback) {
    if (!map.is_object())
        return fallback;
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? jsonText(*it) : fallback;
}

qint64 Wire::_mInt(const Json &map, const char *key) {
    if (!map.is_object())
        return -1;
    const auto it = map.find(key);
    if (it == map.end())
        return -1;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return -1;
        return it->get<qint64>();
    }
    if (it->is_number_float()) {
        const double v = std::trunc(it->get<double>());
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            return -1;
        return static_cast<qint64>(v);
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = jsonText(*it).toLongLong(&ok, 10);
        return ok ? v : -1;
    }
    return -1;
}

QColor Wire::_mColor(const Json &map) {
    const QString text = _mStr(map, "color");
    if (!text.isEmpty())
        if (const auto color = colorFromWire(text))
            return *color;
    return QColor::fromRgba(0xFFFF5252);
}

namespace Strict {
namespace {
[[noreturn]] void wrongType(const char *key, const char *expected) {
    throw WireError(std::string("\"") + key + "\" must be " + expected);
}
} // namespace

qint64 requiredInt(const Json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        wrongType(key, "an integer");
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        wrongType(key, "an integer in range");
    return it->get<qint64>();
}

QString requiredText(const Json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        wrongType(key, "a text");
    return jsonText(*it);
}

std::optional<qint64> optionalInt(const Json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        wrongType(key, "an integer or null");
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        wrongType(key, "an integer in range");
    return it->get<qint64>();
}

std::optional<QString> optionalText(const Json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        wrongType(key, "a text or null");
    return jsonText(*it);
}

const Json &object(const Json &value, const char *what) {
    if (!value.is_object())
        throw WireError(std::string(what) + " must be a JSON object");
    return value;
}

const Json &list(const Json &value, const char *what) {
    if (!value.is_array())
        throw WireError(std::string(what) + " must be a JSON list");
    return value;
}
} // namespace Strict
