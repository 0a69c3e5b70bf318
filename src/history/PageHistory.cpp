#include "history/PageHistory.h"

#include <algorithm>

QColor PageEntry::color() const {
    // The fallback equals the default text of colorHex, so an unreadable colour looks the same as
    // an absent one.
    return colorFromWire(colorHex).value_or(QColor::fromRgba(0xFF1565C0u));
}

namespace {
/// "m:ss", or "h:mm:ss" from an hour on.
QString duration(double seconds) {
    // The fraction is cut off, not rounded: 59.9 gives "0:59". For 3725 the minutes are 62 % 60 =
    // 2 and the seconds 5, giving "2:05"; from an hour on this is padded to "02:05" and becomes
    // "1:02:05".
    const qint64 whole = qint64(seconds);
    const QString mmss =
        QStringLiteral("%1:%2").arg(whole / 60 % 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    return whole >= 3600 ? QStringLiteral("%1:%2").arg(whole / 3600).arg(mmss.rightJustified(5, u'0')) : mmss;
}
} // namespace

std::optional<double> PageEntry::replacedSeconds() const {
    if (!replaced || !replacedAt || createdAt.msecsTo(*replacedAt) < 0)
        return std::nullopt;
    return double(createdAt.msecsTo(*replacedAt)) / 1000.0;
}

QString PageEntry::timesLine() const {
    QStringList parts;
    if (onMyWaySeconds)
        parts << QStringLiteral("On my way after %1").arg(duration(*onMyWaySeconds));
    // What closed the page: its clear, or the newer page of its room (a replaced page was never cleared).
    if (const auto replacedAfter = replacedSeconds())
        parts << QStringLiteral("replaced after %1").arg(duration(*replacedAfter));
    else if (clearedSeconds && !replaced)
        parts << QStringLiteral("cleared after %1").arg(duration(*clearedSeconds));
    QString line = parts.join(QStringLiteral(" · "));
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

QString PageEntry::spokenLine(const QString &subtitle) const {
    QStringList parts{subtitle};
    if (replaced) {
        if (!replacedSeconds()) // else the times line says it
            parts << QStringLiteral("replaced");
    } else if (acknowledged) {
        parts << QStringLiteral("acknowledged");
    }
    if (const QString times = timesLine(); !times.isEmpty())
        parts << times;
    return parts.join(QStringLiteral(", "));
}

QString PageHistory::formatPageTime(const QDateTime &local) {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = local.date();
    const QTime time = local.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM is chosen from the 24-hour
    // value.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1 %2 %3:%4 %5")
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.day())
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

namespace {
/// The text under the first key when present and not null, else under the second; none when
/// neither holds one. A key holding anything but a text or null throws.
std::optional<QString> textOf(const Json &page, const char *first, const char *second) {
    if (auto v = Strict::optionalText(page, first))
        return v;
    return second ? Strict::optionalText(page, second) : std::nullopt;
}

/// A flag under key: false when absent or null; anything but a boolean throws.
bool flagOf(const Json &page, const char *key) {
    const auto it = page.find(key);
    if (it == page.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw WireError(
            QStringLiteral("\"%1\" must be true, false or null").arg(QLatin1String(key)).toStdString());
    return it->get<bool>();
}

/// A number of seconds under key: none when absent or null (or negative); anything else throws.
std::optional<double> secondsOf(const Json &page, const char *key) {
    const auto it = page.find(key);
    if (it == page.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw WireError(
            QStringLiteral("\"%1\" must be a number or null").arg(QLatin1String(key)).toStdString());
    const double seconds = it->get<double>();
    return seconds >= 0 ? std::optional<double>(seconds) : std::nullopt;
}
} // namespace

QList<PageEntry> PageHistory::readPages(const Json &answer, const QDateTime &now) {
    static const Json none = Json::array();
    const Json *items = &answer;
    if (answer.is_object()) {
        const auto it = answer.find("pages");
        items = it == answer.end() || it->is_null() ? &none : &*it;
    }
    QList<PageEntry> pages;
    for (const Json &item : Strict::list(*items, "the pages")) {
        const Json &page = Strict::object(item, "a page");
        PageEntry entry;
        entry.room = textOf(page, "room", "room_name").value_or(QString());
        entry.type = textOf(page, "type", "button_label").value_or(QString());
        entry.colorHex = textOf(page, "color", "color_hex").value_or(QStringLiteral("#1565C0"));
        const auto when = textOf(page, "created_at", "ts");
        entry.createdAt = (when ? dateTimeFromWire(*when) : std::nullopt).value_or(now);
        entry.acknowledged = flagOf(page, "acknowledged");
        entry.replaced = flagOf(page, "replaced");
        if (const auto replacedAt = textOf(page, "replaced_at", nullptr))
            entry.replacedAt = dateTimeFromWire(*replacedAt);
        entry.onMyWaySeconds = secondsOf(page, "first_response_seconds");
        entry.clearedSeconds = secondsOf(page, "response_seconds");
        pages << entry;
    }
    std::stable_sort(pages.begin(), pages.end(),
                     [](const PageEntry &a, const PageEntry &b) { return a.createdAt > b.createdAt; });
    return pages;
}

QList<PageEntry> PageHistory::filter(const QList<PageEntry> &pages, const QString &query) {
    if (query.isEmpty())
        return pages;
    // Room and type are searched separately, so with room "Room 2" and type "Nurse" the query "2
    // nurse" finds nothing, while "NUR" matches.
    const QString q = query.toLower();
    QList<PageEntry> out;
    for (const PageEntry &p : pages)
        if (p.room.toLower().contains(q) || p.type.toLower().contains(q))
            out << p;
    return out;
}
