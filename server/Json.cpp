/*
 * Turns values into JSON wire text and reads request bodies, raising bad input as an HttpError
 * with status 400. The opt and req readers leave the checks to StrictJson and pass requestFault as
 * the handler, which words the answer and throws it. Text output goes through dumpBytes(), so both
 * dump functions treat invalid UTF-8 alike.
 */
#include "Json.h"

#include <QDateTime>
#include <QRegularExpression>

namespace mendora::server {

QString isoTime(qint64 msecsSinceEpoch) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    // An explicit offset keeps the text unambiguous for clients in another zone or after a DST change.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

Json isoOrNull(const std::optional<qint64> &msecsSinceEpoch) {
    // Only an empty optional becomes JSON null; a value of 0 is a real time and still gives a
    // text.
    if (!msecsSinceEpoch)
        return nullptr;
    return str(isoTime(*msecsSinceEpoch));
}

QByteArray dumpBytes(const Json &value) {
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpText(const Json &value) {
    return QString::fromUtf8(dumpBytes(value));
}

Json parseObject(const QByteArray &body, bool allowEmpty) {
    // Tested before parsing, because the parser rejects an empty text; a body of spaces or line
    // breaks counts as empty too.
    if (body.trimmed().isEmpty()) {
        if (allowEmpty)
            return Json::object();
        throw HttpError(400, QStringLiteral("A JSON object body is required"));
    }
    // With exceptions off, a parse failure comes back as a discarded value, which the next check
    // turns into a 400.
    Json value = Json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded())
        throw HttpError(400, QStringLiteral("Body is not valid JSON"));
    if (!value.is_object())
        throw HttpError(400, QStringLiteral("Body must be a JSON object"));
    return value;
}

namespace {
// Leaves by a throw on each path, as noreturn demands. Missing and out of range come first because
// their wording does not depend on the kind; Boolean leaves the switch for the last throw.
[[noreturn]] void requestFault(const char *key, StrictJson::Kind kind, StrictJson::Fault fault, bool) {
    using StrictJson::Fault;
    using StrictJson::Kind;
    if (fault == Fault::Missing)
        throw HttpError(400, QStringLiteral("\"%1\" is required").arg(key));
    if (fault == Fault::OutOfRange)
        throw HttpError(400, QStringLiteral("\"%1\" is out of range").arg(key));
    switch (kind) {
        case Kind::Integer:
            throw HttpError(400, QStringLiteral("\"%1\" must be an integer").arg(key));
        case Kind::Text:
            throw HttpError(400, QStringLiteral("\"%1\" must be a text").arg(key));
        case Kind::Boolean:
            break;
    }
    throw HttpError(400, QStringLiteral("\"%1\" must be true or false").arg(key));
}
} // namespace

std::optional<qint64> optInt(const Json &obj, const char *key) {
    return StrictJson::optionalInt(obj, key, requestFault);
}

qint64 reqInt(const Json &obj, const char *key) {
    return StrictJson::requiredInt(obj, key, requestFault);
}

std::optional<QString> optString(const Json &obj, const char *key) {
    return StrictJson::optionalText(obj, key, requestFault);
}

QString reqString(const Json &obj, const char *key) {
    return StrictJson::requiredText(obj, key, requestFault);
}

std::optional<bool> optBool(const Json &obj, const char *key) {
    return StrictJson::optionalBool(obj, key, requestFault);
}

QString reqColor(const QString &text, const char *key) {
    static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!re.match(text).hasMatch())
        throw HttpError(400, QStringLiteral("\"%1\" must be a colour like #1565C0").arg(key));
    return text.toUpper();
}

} // namespace mendora::server
