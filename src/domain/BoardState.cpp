#include "domain/BoardState.h"

PageAlertPtr BoardState::activePage(qint64 roomId) const {
    for (const auto &[id, page] : m_active)
        if (id == roomId)
            return page;
    return nullptr;
}

void BoardState::setActivePage(qint64 roomId, PageAlertPtr page) {
    for (auto &entry : m_active) {
        if (entry.first == roomId) {
            entry.second = std::move(page);
            return;
        }
    }
    m_active.append({roomId, std::move(page)});
}

PageAlertPtr BoardState::removeActivePage(qint64 roomId) {
    for (qsizetype i = 0; i < m_active.size(); ++i) {
        if (m_active[i].first == roomId) {
            PageAlertPtr page = m_active[i].second;
            m_active.removeAt(i);
            return page;
        }
    }
    return nullptr;
}

PageAlertPtr BoardState::activePageById(qint64 pageId) const {
    for (const auto &[id, page] : m_active)
        if (page->pageId == pageId)
            return page;
    return nullptr;
}

void BoardState::removeActivePagesById(qint64 pageId) {
    m_active.removeIf([pageId](const auto &entry) { return entry.second->pageId == pageId; });
}

void BoardState::setAcknowledged(qint64 pageId, bool acknowledged) {
    for (const PageAlertPtr &entry : m_log)
        if (entry->pageId == pageId)
            entry->acknowledged = acknowledged;
}

void BoardState::setReplaced(qint64 pageId) {
    for (const PageAlertPtr &entry : m_log)
        if (entry->pageId == pageId)
            entry->acknowledged = entry->replaced = true;
}

void BoardState::logAlert(PageAlertPtr page) {
    // The newest entry goes in front, so the resize cuts the oldest from the tail: a 201st entry
    // pushes out the one at index 200.
    m_log.prepend(std::move(page));
    if (m_log.size() > kAlertLogLimit)
        m_log.resize(kAlertLogLimit);
}

void BoardState::markClearedByServer(qint64 pageId) {
    constexpr std::size_t kRemembered = 1000;
    m_cleared.insert(pageId);
    if (m_cleared.size() > kRemembered)
        m_cleared.erase(m_cleared.begin()); // page ids grow: the oldest goes
}

namespace {
// A timer may be cancelled from inside its own timeout: stop it now, delete it once that is over.
void retire(std::unique_ptr<QTimer> &timer) {
    if (timer) {
        timer->stop();
        timer.release()->deleteLater();
    }
}
} // namespace

BoardState::~BoardState() {
    cancelAllSnoozeTimers();
}

void BoardState::setSnoozeTimer(qint64 pageId, std::unique_ptr<QTimer> timer) {
    // Indexing creates an empty slot for a page that had no timer, and retire skips an empty
    // pointer, so a first timer and a replacement take the same path.
    retire(m_snoozeTimers[pageId]);
    m_snoozeTimers[pageId] = std::move(timer);
}

void BoardState::cancelSnoozeTimer(qint64 pageId) {
    const auto it = m_snoozeTimers.find(pageId);
    if (it == m_snoozeTimers.end())
        return;
    retire(it->second);
    m_snoozeTimers.erase(it);
}

void BoardState::cancelAllSnoozeTimers() {
    for (auto &[id, timer] : m_snoozeTimers)
        retire(timer);
    m_snoozeTimers.clear();
}

void BoardState::cancelSnoozeTimersOfInactivePages() {
    // Walks a copy of the ids, since cancelSnoozeTimer erases from the map and would invalidate an
    // iterator standing on that entry.
    for (const qint64 pageId : snoozedPageIds())
        if (!activePageById(pageId))
            cancelSnoozeTimer(pageId);
}

QList<qint64> BoardState::snoozedPageIds() const {
    QList<qint64> ids;
    for (const auto &[id, timer] : m_snoozeTimers)
        ids << id;
    return ids;
}
