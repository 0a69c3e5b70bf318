/*
 * Keeps the pages waiting to be raised again, with at most one entry per room. watch() stores the
 * level and the next due time in m_entries, holdUntil() can only move that time later, and
 * takeDue() raises what is due and sets the next time.
 */
#include "Escalations.h"

#include <algorithm>

namespace mendora::server {

void Escalations::watch(qint64 pageId, qint64 roomId, qint64 createdAt, qint64 intervalMs, qint64 now) {
    // Done before the interval check, so a new page without escalation still ends the watch on the
    // room's previous one.
    forgetRoom(roomId);
    if (intervalMs <= 0)
        return;
    Entry entry;
    entry.roomId = roomId;
    entry.createdAt = createdAt;
    entry.interval = intervalMs;
    // Created at 0 with an interval of 60000, a page watched at 150000 gets level 2 and is next
    // due at 180000.
    entry.level = int(std::clamp<qint64>((now - createdAt) / intervalMs, 0, kMaxLevel));
    entry.nextDue = createdAt + (entry.level + 1) * intervalMs;
    m_entries.insert(pageId, entry);
}

void Escalations::forgetRoom(qint64 roomId) {
    m_entries.removeIf([roomId](const auto &it) { return it.value().roomId == roomId; });
}

void Escalations::holdUntil(qint64 pageId, qint64 until) {
    const auto it = m_entries.find(pageId);
    if (it != m_entries.end())
        it->nextDue = std::max(it->nextDue, until);
}

qint64 Escalations::pageOfRoom(qint64 roomId) const {
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->roomId == roomId)
            return it.key();
    return -1;
}

qint64 Escalations::intervalOf(qint64 pageId) const {
    return m_entries.value(pageId).interval;
}

int Escalations::level(qint64 pageId) const {
    return m_entries.value(pageId).level;
}

QList<Escalations::Due> Escalations::takeDue(qint64 now) {
    QList<Due> due;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry &entry = it.value();
        if (entry.level >= kMaxLevel || now < entry.nextDue)
            continue;
        ++entry.level;
        // Counted from now, so a late call raises one level, not several.
        entry.nextDue = now + entry.interval;
        due.append(Due{it.key(), entry.level, now - entry.createdAt});
    }
    std::sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.pageId < b.pageId; });
    return due;
}

} // namespace mendora::server
