/*
 * Turns JSON and text from the wire into Qt values in two manners: the Wire readers answer a
 * default for what they cannot use, the Strict readers throw WireError. Date-times first take a
 * quick path that reads the common shape by position and asks a per-thread cache for the zone's
 * offset; what that path declines goes to Qt's own parser. Colours are read digit by digit, with
 * no use of Qt's colour names.
 */
#include "net/WireReaders.h"

#include <QHash>

#include <chrono>
#include <cmath>
#include <limits>

Json parseJsonBody(const QByteArray &body) {
    try {
        // The library's own exceptions end here as WireError, so a caller has one type to catch.
        return Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::exception &e) {
        throw WireError(std::string("body is not JSON: ") + e.what());
    }
}

QString jsonText(const Json &value) {
    // The value must already be known to be a string: for another type get_ref throws the
    // library's type error, not a WireError. The readers below test is_string first.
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
    // Only the first "#" is replaced, wherever it stands; a second one fails later as a digit.
    // "#80FF0000" becomes FF80FF0000, whose leading FF drops out in the cut to 32 bits, so its own
    // alpha 0x80 stays.
    const qsizetype hash = digits.indexOf(u'#');
    if (hash >= 0)
        digits.replace(hash, 1, QStringLiteral("FF"));
    bool negative = false;
    // The sign goes before the length is checked, so it does not count towards the 16 digits. A
    // second sign is refused as a digit.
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
    // "-1" becomes sixteen F digits, and its low 32 bits are 0xFFFFFFFF, opaque white.
    if (negative)
        value = ~value + 1; // two's complement, as a signed parse would give
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

namespace {
constexpr qint64 kDayMs = 86'400'000;
// The Julian day of 1970-01-01, taken off QDate's day number to count days from the Unix epoch.
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

/// The local zone's offset from UTC, asked of the C library once per UTC day. Each local-time
/// conversion there costs microseconds (the zone file is checked every time) and a chat history
/// holds thousands of times. A day whose offset differs at its two ends (a daylight-saving change)
/// is not kept; the cache is dropped every minute so a change of the system's zone is seen.
class LocalOffsets {
  public:
    std::optional<int> at(qint64 utcMs) {
        const auto now = std::chrono::steady_clock::now();
        // Emptied before the lookup, so the iterator below stays valid. The size test bounds the
        // memory when a great many different days are asked for.
        if (now - m_since > std::chrono::minutes(1) || m_days.size() > 1024)
            forget();
        // Rounds down for times before 1970 too: -1 ms belongs to day -1, where plain division
        // would give day 0.
        const qint64 day = utcMs >= 0 ? utcMs / kDayMs : (utcMs + 1) / kDayMs - 1;
        auto it = m_days.constFind(day);
        if (it == m_days.cend()) {
            const int first = QDateTime::fromMSecsSinceEpoch(day * kDayMs, Qt::LocalTime).offsetFromUtc();
            const int last =
                QDateTime::fromMSecsSinceEpoch((day + 1) * kDayMs - 1, Qt::LocalTime).offsetFromUtc();
            // For a day with a change, none is what gets stored, so asking again within the minute
            // skips both conversions.
            it = m_days.insert(day, first == last ? std::optional<int>(first) : std::nullopt);
        }
        return *it;
    }

    void forget() {
        m_days.clear();
        m_since = std::chrono::steady_clock::now();
    }

  private:
    QHash<qint64, std::optional<int>> m_days;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
};
// One cache for each thread, so no lock is needed; forgetLocalOffsets empties only that of the
// thread calling it.
thread_local LocalOffsets t_localOffsets;

/// Reads n digits at p; -1 when one is not a digit.
int digitsAt(const QChar *p, int n) {
    // The length is not checked here: the caller makes sure that n characters follow p.
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

/// The common wire shape "YYYY-MM-DDTHH:MM[:SS[.mmm]][Z|±HH[:MM]]" (a blank may stand for the "T")
/// read without Qt's general parser, in local time. None for any other shape, which the general
/// parser then reads.
std::optional<QDateTime> quickIsoDateTime(const QString &text) {
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    // Sixteen characters reach to the end of the minutes, so the fixed positions read here and in
    // the next lines lie inside the text.
    if (n < 16 || p[4] != u'-' || p[7] != u'-' || (p[10] != u'T' && p[10] != u' ') || p[13] != u':')
        return std::nullopt;
    const int year = digitsAt(p, 4), month = digitsAt(p + 5, 2), day = digitsAt(p + 8, 2);
    const int hour = digitsAt(p + 11, 2), minute = digitsAt(p + 14, 2);
    int second = 0, msec = 0;
    qsizetype i = 16;
    if (i < n && p[i] == u':') {
        if (i + 3 > n || (second = digitsAt(p + i + 1, 2)) < 0)
            return std::nullopt;
        i += 3;
        if (i < n && (p[i] == u'.' || p[i] == u',')) {
            qsizetype digits = 0;
            while (i + 1 + digits < n && p[i + 1 + digits] >= u'0' && p[i + 1 + digits] <= u'9')
                ++digits;
            if (digits == 0 || digits > 3) // longer fractions round in Qt's own way
                return std::nullopt;
            msec = digitsAt(p + i + 1, int(digits));
            // Scales the fraction to milliseconds: ".5" reads 5 and becomes 500, ".05" reads 5 and
            // becomes 50.
            for (qsizetype d = digits; d < 3; ++d)
                msec *= 10;
            i += 1 + digits;
        }
    }
    std::optional<int> offset; // seconds east of UTC, when the text gives a zone
    if (i < n) {
        if (p[i] == u'Z' && i + 1 == n) {
            offset = 0;
        } else if (p[i] == u'+' || p[i] == u'-') {
            // The count of characters after the sign tells the form: 2 for "05", 4 for "0530", 5
            // for "05:30". The last two both give 5 * 3600 + 30 * 60 = 19800 seconds.
            const qsizetype rest = n - i - 1;
            const int hh = rest >= 2 ? digitsAt(p + i + 1, 2) : -1;
            int mm = 0;
            if (rest == 5 && p[i + 3] == u':')
                mm = digitsAt(p + i + 4, 2);
            else if (rest == 4)
                mm = digitsAt(p + i + 3, 2);
            else if (rest != 2)
                return std::nullopt;
            if (hh < 0 || mm < 0 || hh > 23 || mm > 59)
                return std::nullopt;
            offset = (p[i] == u'-' ? -1 : 1) * (hh * 3600 + mm * 60);
        } else {
            return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    // Fields that were not digits arrive here as -1. The year needs its own test because QDate
    // accepts negative years. Hour 24 and second 60 are left to the general parser.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || !date.isValid() || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    // The written time counted as if it were UTC: 1970-01-02T00:01 gives 86,460,000.
    const qint64 writtenMs = (date.toJulianDay() - kUnixEpochJulianDay) * kDayMs +
                             ((hour * 60 + minute) * 60 + second) * 1000LL + msec;
    qint64 utcMs = 0;
    if (offset) {
        utcMs = writtenMs - *offset * 1000LL;
    } else {
        // Local wall time: its instant, when the day's offset is the same on both sides of it.
        const auto guess = t_localOffsets.at(writtenMs);
        if (!guess)
            return std::nullopt;
        utcMs = writtenMs - *guess * 1000LL;
        // The instant may fall on another UTC day than the written time: at +1 hour, 00:30 is
        // 23:30 UTC of the day before. Unless both days have the same offset the guess is not
        // proven, and the general parser decides.
        if (t_localOffsets.at(utcMs) != guess)
            return std::nullopt;
    }
    // The result carries a fixed offset, so date arithmetic on it does not follow a later
    // daylight-saving change. A text with its own zone can fall on a day with a change; Qt then
    // works out the local time itself.
    if (const auto local = t_localOffsets.at(utcMs))
        return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, *local);
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
}
} // namespace

void forgetLocalOffsets() {
    t_localOffsets.forget();
}

// None from the quick path means only that the shape is not its own. A bare date, a longer
// fraction or blanks around the text still get their chance with the general parser.
std::optional<QDateTime> dateTimeFromWire(const QString &text) {
    if (auto quick = quickIsoDateTime(text))
        return quick;
    QString iso = text.trimmed();
    // "2025-03-03 14:05:09" is as common on the wire as the "T" form.
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text without a zone was already parsed as local time and stays as it is; one with a zone
    // is moved to local time.
    return parsed.toLocalTime();
}

QString Wire::readText(const Json &map, const char *key, const QString &fallback) {
    if (!map.is_object())
        return fallback;
    const auto it = map.find(key);
    // An empty text under the key is returned as such; the fallback is for a missing key or
    // another type.
    return it != map.end() && it->is_string() ? jsonText(*it) : fallback;
}

// A -1 that was really sent looks the same as an unreadable value.
qint64 Wire::readInteger(const Json &map, const char *key) {
    if (!map.is_object())
        return -1;
    const auto it = map.find(key);
    if (it == map.end())
        return -1;
    if (it->is_number_integer()) {
        // Above the signed maximum the conversion would wrap to a negative number.
        if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return -1;
        return it->get<qint64>();
    }
    if (it->is_number_float()) {
        const double v = std::trunc(it->get<double>());
        // Converting a double outside the 64-bit range is undefined, so the limit lies just below
        // 2^63, about 9.22e18. Infinity and NaN stop here too.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            return -1;
        return static_cast<qint64>(v);
    }
    if (it->is_string()) {
        bool ok = false;
        // The text must be a whole number: "3.5" gives -1, though the JSON number 3.5 gives 3.
        const qint64 v = jsonText(*it).toLongLong(&ok, 10);
        return ok ? v : -1;
    }
    return -1;
}

QColor Wire::readColor(const Json &map) {
    const QString text = readText(map, "color");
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

// Handed to the StrictJson readers below to word their faults as a WireError. It must not return,
// and each path ends in wrongType.
[[noreturn]] void recordFault(const char *key, StrictJson::Kind kind, StrictJson::Fault fault,
                              bool nullAllowed) {
    using StrictJson::Kind;
    if (fault == StrictJson::Fault::OutOfRange)
        wrongType(key, "an integer in range");
    // No case runs into the next, since wrongType does not return. Boolean has a single wording
    // because the one boolean reader here accepts null.
    switch (kind) {
        case Kind::Integer:
            wrongType(key, nullAllowed ? "an integer or null" : "an integer");
        case Kind::Text:
            wrongType(key, nullAllowed ? "a text or null" : "a text");
        case Kind::Boolean:
            break;
    }
    wrongType(key, "true, false or null");
}
} // namespace

qint64 requiredInt(const Json &map, const char *key) {
    return StrictJson::requiredInt(map, key, recordFault);
}

QString requiredText(const Json &map, const char *key) {
    return StrictJson::requiredText(map, key, recordFault);
}

std::optional<qint64> optionalInt(const Json &map, const char *key) {
    return StrictJson::optionalInt(map, key, recordFault);
}

std::optional<QString> optionalText(const Json &map, const char *key) {
    return StrictJson::optionalText(map, key, recordFault);
}

std::optional<bool> optionalBool(const Json &map, const char *key) {
    return StrictJson::optionalBool(map, key, recordFault);
}

// Gives back the reference it was handed, so the check can stand inside an expression; the JSON
// value must outlive the result.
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
