#pragma once

#include <QHash>
#include <QList>

namespace mendora::server {

/// @brief When the open pages are raised again. A page whose alert type has an escalation time is
/// raised once that time has passed without a clear, then again after each further interval, three
/// times at most; an "On my way" or a snooze holds it back for a while. Times are in milliseconds
/// since the epoch; the caller brings the clock, so this holds no timer of its own.
class Escalations {
  public:
    static constexpr int kMaxLevel = 3;

    struct Due {
        qint64 pageId = 0;
        int level = 0;       // 1 to kMaxLevel
        qint64 waitedMs = 0; // since the page was raised
    };

    /// Watches a page of a room from its creation, every intervalMs (0 or less: never). The room's
    /// page watched before it is replaced on every board, and stops being watched. A page restored
    /// after a restart comes back at the level its age gives, without being raised again for it.
    void watch(qint64 pageId, qint64 roomId, qint64 createdAt, qint64 intervalMs, qint64 now);
    void forget(qint64 pageId) { m_entries.remove(pageId); }
    void forgetRoom(qint64 roomId);
    /// Nothing of this page is raised before `until`.
    void holdUntil(qint64 pageId, qint64 until);
    /// The room's watched page, if any (-1 when none).
    [[nodiscard]] qint64 pageOfRoom(qint64 roomId) const;
    [[nodiscard]] qint64 intervalOf(qint64 pageId) const;
    /// 0 while the page has not been raised again (and for a page not watched).
    [[nodiscard]] int level(qint64 pageId) const;
    /// The pages due by now, each raised one level and due again one interval later, oldest first.
    [[nodiscard]] QList<Due> takeDue(qint64 now);

  private:
    struct Entry {
        qint64 roomId = 0;
        qint64 createdAt = 0;
        qint64 interval = 0;
        int level = 0;
        qint64 nextDue = 0;
    };
    QHash<qint64, Entry> m_entries;
};

} // namespace mendora::server
