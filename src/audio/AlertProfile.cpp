/*
 * Maps alert type names to the tone, priority and rhythm they play with. Callers normalise a name
 * first, then look up its profile or its role with the resulting key; both lookups compare
 * exactly. A key without a row gets the fallback profile and the default role. The role and tone
 * lists also serve as the sets of ids that stored settings are read and checked against.
 */
#include "audio/AlertProfile.h"

#include <QHash>

QString alertPriorityText(AlertPriority priority) {
    switch (priority) {
        case AlertPriority::urgent:
            return QStringLiteral("AlertPriority.urgent");
        case AlertPriority::normal:
            return QStringLiteral("AlertPriority.normal");
        case AlertPriority::low:
            break;
    }
    // Low leaves the switch to reach this line, so a value outside the enum is reported as low
    // too.
    return QStringLiteral("AlertPriority.low");
}

namespace AlertTones {
namespace {
const QString kHigh = QStringLiteral("sounds/chime_high.wav");
const QString kMellow = QStringLiteral("sounds/chime_mellow.wav");

// Built on the first call and unchanged afterwards, so references to its rows stay valid.
const QHash<QString, AlertProfile> &table() {
    static const QHash<QString, AlertProfile> profiles{
        {QStringLiteral("emergency"),
         {QStringLiteral("sounds/alarm_rapid.wav"),
          AlertPriority::urgent,
          {0, 100, 80, 100, 80, 100, 80, 600}}},
        {QStringLiteral("doctor needed"), {kHigh, AlertPriority::urgent, {0, 200, 100, 200, 100, 400}}},
        {QStringLiteral("doctor exam"), {kHigh, AlertPriority::urgent, {0, 200, 100, 200, 100, 400}}},
        {QStringLiteral("hygienist needed"), {kMellow, AlertPriority::normal, {0, 300, 200, 300}}},
        {QStringLiteral("assistant needed"), {kMellow, AlertPriority::normal, {0, 300, 200, 300}}},
        {QStringLiteral("nitrous needed"), {kMellow, AlertPriority::normal, {0, 200, 150, 200}}},
    };
    return profiles;
}

const AlertProfile kFallback{QStringLiteral("sounds/ping.wav"), AlertPriority::low, {0, 150}};
} // namespace

// " Doctor Needed " becomes "doctor needed". Spaces inside the name are kept, so a doubled inner
// space finds no row.
QString normaliseKey(const QString &alertTypeName) {
    return alertTypeName.trimmed().toLower();
}

// The result refers to a table row or to the shared fallback; copy it before changing a field, as
// AudioService does.
const AlertProfile &profileFor(const QString &key) {
    const auto it = table().constFind(key);
    return it == table().cend() ? kFallback : *it;
}

QString roleFor(const QString &key) {
    return table().contains(key) ? key : defaultRole;
}

const QStringList &roleIds() {
    // Keep in step with the table: AudioService loads a chosen tone only for the roles listed
    // here, so a row missing from this list would keep its built-in tone.
    static const QStringList ids{QStringLiteral("emergency"),
                                 QStringLiteral("doctor needed"),
                                 QStringLiteral("doctor exam"),
                                 QStringLiteral("hygienist needed"),
                                 QStringLiteral("assistant needed"),
                                 QStringLiteral("nitrous needed"),
                                 defaultRole};
    return ids;
}

const QStringList &toneIds() {
    static const QStringList ids{QStringLiteral("chime_high"), QStringLiteral("chime_mellow"),
                                 QStringLiteral("alarm_rapid"), QStringLiteral("ping")};
    return ids;
}

// Does not check the id: any text gives a path, so callers test it against `toneIds()` first.
QString assetOfTone(const QString &toneId) {
    return QStringLiteral("sounds/%1.wav").arg(toneId);
}
} // namespace AlertTones
