#include "domain/BoardFormat.h"

#include "domain/RoomStatus.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <initializer_list>

namespace BoardFormat {
namespace {
// Needles must be lower case, because firstHit lower-cases only the text. The lists last no longer
// than the call they are written in, so a rule must not be stored.
struct IconRule {
    std::initializer_list<const char *> needles;
    const char *icon;
};

// The first rule with a match wins, wherever the word stands in the text. Needles match inside
// words too: with the room rules, "Label room" contains "lab" and gets "biotech".
QString firstHit(const QString &text, std::initializer_list<IconRule> rules, const char *fallback) {
    const QString lower = text.toLower();
    for (const IconRule &rule : rules)
        for (const char *needle : rule.needles)
            if (lower.contains(QLatin1String(needle)))
                return QString::fromLatin1(rule.icon);
    return QString::fromLatin1(fallback);
}
} // namespace

// Each bound belongs to the narrower shape: 1400 gives 5 columns, 1401 gives 6. The checks must
// run from wide to narrow. At 400 and below the two columns stay and only the ratio drops.
GridShape gridShape(double width) {
    if (width > 1400)
        return {6, 1.15};
    if (width > 1100)
        return {5, 1.15};
    if (width > 800)
        return {4, 1.1};
    if (width > 600)
        return {3, 1.05};
    if (width > 400)
        return {2, 1.0};
    return {2, 0.95};
}

// 3725 seconds give "62:05", since hours are counted as minutes.
QString formatTimer(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatCountdown(const QDateTime &until, const QDateTime &now) {
    const qint64 ms = now.msecsTo(until);
    // Bare "ZZZ" needs a time already past. During the last second, and at the exact moment, the
    // text is "ZZZ 0s".
    if (ms < 0)
        return QStringLiteral("ZZZ");
    const qint64 totalSeconds = ms / 1000;
    const qint64 m = totalSeconds / 60;
    const qint64 s = totalSeconds % 60;
    // 45 seconds left give "ZZZ 45s" and 125 give "ZZZ 2m 05s": seconds are padded only behind
    // minutes.
    if (m < 1)
        return QStringLiteral("ZZZ %1s").arg(s);
    return QStringLiteral("ZZZ %1m %2s").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString formatCompactCountdown(const QDateTime &until, const QDateTime &now) {
    const QString full = formatCountdown(until, now);
    // Bare "ZZZ" has 3 characters and passes unchanged. The cut relies on formatCountdown's
    // 4-character prefix, so the two must change together.
    return full.size() > 4 ? full.mid(4) : full; // the grid's text without "ZZZ "
}

// A "Doctor" page that has waited 125 seconds at level 1 reads "Doctor, waiting 02:05, overdue".
// Overdue and the responders are spoken for alerting cards only; snoozed and the note can follow
// in either state.
QString cardAccessibleValue(const CardSpeech &card) {
    QString value;
    if (card.alerting) {
        value = card.pageType;
        if (card.waitedSeconds > 0)
            value += QStringLiteral(", waiting ") + formatTimer(card.waitedSeconds);
    } else {
        value = card.available ? card.statusLine : card.statusLabel;
    }
    if (card.alerting && card.escalationLevel > 0)
        value += QStringLiteral(", overdue");
    if (card.alerting && !card.respondersLine.isEmpty())
        value += QStringLiteral(", ") + card.respondersLine;
    if (card.snoozeShown)
        value += QStringLiteral(", snoozed");
    if (!card.note.isEmpty())
        value += QStringLiteral(", note: ") + card.note;
    return value;
}

QString respondersLine(const QList<PageResponder> &responders) {
    QStringList parts;
    // Passing both texts to one arg call fills the places in a single pass, so a "%2" inside a
    // display name stays as typed.
    for (const PageResponder &r : responders)
        parts << QStringLiteral("%1 on the way · %2")
                     .arg(r.displayName, r.at.toLocalTime().toString(QStringLiteral("HH:mm")));
    return parts.join(QStringLiteral(", "));
}

qint64 elapsedSeconds(const QDateTime &since, const QDateTime &now) {
    return since.msecsTo(now) / 1000;
}

QString roomIconFor(const QString &name) {
    return firstHit(name,
                    {{{"front", "desk", "reception"}, "desk"},
                     {{"consult"}, "people_alt"},
                     {{"lab", "steril"}, "biotech"},
                     {{"xray", "x-ray", "imaging"}, "radio"},
                     {{"break", "staff"}, "coffee"}},
                    "chair");
}

// Order settles overlaps: "Urgent: doctor" gets "medical_services" because the doctor rule comes
// first, and "Patient x-ray" gets the patient icon, not "sensors".
QString alertIcon(const QString &type) {
    return firstHit(type,
                    {{{"doctor", "dr.", "physician"}, "medical_services"},
                     {{"assistant", "da ", "dental assistant"}, "person_outline"},
                     {{"hygien"}, "sanitizer"},
                     {{"urgent", "emergency", "911"}, "emergency"},
                     {{"checkout", "check out", "payment"}, "receipt_long"},
                     {{"clean", "turnover"}, "cleaning_services"},
                     {{"patient", "wait"}, "airline_seat_recline_normal"},
                     {{"xray", "x-ray", "image"}, "sensors"},
                     {{"camera"}, "camera_alt"},
                     {{"nitrous", "n2o", "gas"}, "air"},
                     {{"anesthes", "numb", "inject"}, "vaccines"},
                     {{"front", "desk", "reception"}, "desk"}},
                    "campaign");
}

QString compactAlertIcon(const QString &type) {
    // Built once, on the first call. Keys must be lower case to be found, because the type is
    // lower-cased before the lookup.
    static const QHash<QString, QString> icons{
        {QStringLiteral("doctor_needed"), QStringLiteral("medical_services")},
        {QStringLiteral("doctor needed"), QStringLiteral("medical_services")},
        {QStringLiteral("assistant_needed"), QStringLiteral("person_outline")},
        {QStringLiteral("assistant needed"), QStringLiteral("person_outline")},
        {QStringLiteral("hygienist_needed"), QStringLiteral("sanitizer")},
        {QStringLiteral("hygienist needed"), QStringLiteral("sanitizer")},
        {QStringLiteral("emergency"), QStringLiteral("emergency")},
        {QStringLiteral("checkout"), QStringLiteral("receipt_long")},
        {QStringLiteral("cleaning"), QStringLiteral("cleaning_services")},
        {QStringLiteral("patient_ready"), QStringLiteral("airline_seat_recline_normal")},
        {QStringLiteral("patient ready"), QStringLiteral("airline_seat_recline_normal")},
        {QStringLiteral("camera_alt"), QStringLiteral("camera_alt")},
        {QStringLiteral("camera"), QStringLiteral("camera_alt")},
        {QStringLiteral("sensors"), QStringLiteral("sensors")},
        {QStringLiteral("xray"), QStringLiteral("sensors")},
        {QStringLiteral("x-ray"), QStringLiteral("sensors")},
        {QStringLiteral("nitrous"), QStringLiteral("air")},
        {QStringLiteral("anesthesia"), QStringLiteral("vaccines")},
    };
    return icons.value(type.toLower(), QStringLiteral("notifications_none"));
}

QString compactTypeLabel(const QString &type) {
    // A copy, because replace changes the string in place.
    QString label = type;
    return label.replace(u'_', u' ');
}

QColor statusDialogColor(int statusIndex) {
    // Index 0 and anything outside the list share the grey, which also keeps the lookup below
    // within range.
    if (statusIndex <= 0 || statusIndex >= int(RoomStatuses::all.size()))
        return QColor::fromRgba(0xFF808080);
    return RoomStatuses::fixedColor(RoomStatuses::all[statusIndex]);
}

QString tickerText(const QList<PageAlertPtr> &pages, const QString &separator) {
    QStringList parts;
    for (const PageAlertPtr &page : pages)
        parts << page->room + QStringLiteral(": ") + page->type;
    return parts.join(separator);
}

QString logAge(const QDateTime &timestamp, const QDateTime &now) {
    // A page stamped a little ahead of this PC's clock reads as just now, not as a negative age.
    const qint64 minutes = std::max<qint64>(0, timestamp.secsTo(now) / 60);
    // Hours are cut, not rounded: 119 minutes give "1h ago".
    if (minutes > 59)
        return QStringLiteral("%1h ago").arg(minutes / 60);
    return QStringLiteral("%1m ago").arg(minutes);
}

QString logTimestamp(const QDateTime &timestamp, bool acknowledged, bool replaced) {
    const QString text = timestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (replaced)
        return text + QStringLiteral("  · replaced by a newer page");
    return acknowledged ? text + QStringLiteral("  ✓") : text;
}

} // namespace BoardFormat
