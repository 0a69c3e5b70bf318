#pragma once

#include "domain/AlertType.h"
#include "domain/PageAlert.h"
#include "domain/Room.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

/// @brief The dashboard's picture of the practice while it is open.
class BoardState {
  public:
    static constexpr int kAlertLogLimit = 200;

    BoardState() = default;
    ~BoardState();
    BoardState(const BoardState &) = delete;
    BoardState &operator=(const BoardState &) = delete;

    QList<Room> rooms;
    QList<AlertType> alertTypes;
    /// The server answers "On my way" (its INIT lists "responses"): only then is it offered.
    bool canRespond = false;

    // Active pages: room id → page, in the order the rooms first got one.
    [[nodiscard]] const QList<std::pair<qint64, PageAlertPtr>> &activePages() const { return m_active; }
    [[nodiscard]] PageAlertPtr activePage(qint64 roomId) const;
    /// A newer page for a room replaces the older one in place.
    void setActivePage(qint64 roomId, PageAlertPtr page);
    /// Removes and returns the room's page, if any.
    PageAlertPtr removeActivePage(qint64 roomId);
    void clearActivePages() { m_active.clear(); }
    /// The active page with this page id, if any.
    [[nodiscard]] PageAlertPtr activePageById(qint64 pageId) const;
    /// Takes every active page with this page id off the board.
    void removeActivePagesById(qint64 pageId);

    /// The alert log, newest first, never longer than 200 entries.
    [[nodiscard]] const QList<PageAlertPtr> &alertLog() const { return m_log; }
    void logAlert(PageAlertPtr page);
    /// Marks (or unmarks) every alert-log entry with this page id as acknowledged.
    void setAcknowledged(qint64 pageId, bool acknowledged);
    /// The alert log's entry of the page is done, the room's newer page having taken its place.
    void setReplaced(qint64 pageId);

    /// Pages the server has reported acknowledged: they never come back on this board.
    void markClearedByServer(qint64 pageId);
    [[nodiscard]] bool isClearedByServer(qint64 pageId) const { return m_cleared.count(pageId) > 0; }
    /// Counts the whole boards (INIT) the server has sent; after a new one, its list of waiting
    /// pages is the truth.
    int boardGeneration = 0;

    QHash<qint64, QDateTime> snoozeTimes; // room id → snoozed until
    /// Why the server refused this PC's REGISTER ("" while none is refused): until this device is
    /// registered again, messages meant for whoever is signed in here may not reach it.
    QString deviceNotice;
    /// Re-alert timers of snoozed pages, by page id; replacing or removing one stops it.
    void setSnoozeTimer(qint64 pageId, std::unique_ptr<QTimer> timer);
    void cancelSnoozeTimer(qint64 pageId);
    [[nodiscard]] bool hasSnoozeTimer(qint64 pageId) const { return m_snoozeTimers.count(pageId) > 0; }
    [[nodiscard]] const QTimer *snoozeTimer(qint64 pageId) const {
        const auto it = m_snoozeTimers.find(pageId);
        return it == m_snoozeTimers.end() ? nullptr : it->second.get();
    }
    void cancelAllSnoozeTimers();
    /// Stops the re-alert timers of pages that are no longer active; the others run on.
    void cancelSnoozeTimersOfInactivePages();
    [[nodiscard]] QList<qint64> snoozedPageIds() const;

  private:
    QList<std::pair<qint64, PageAlertPtr>> m_active;
    QList<PageAlertPtr> m_log;
    std::map<qint64, std::unique_ptr<QTimer>> m_snoozeTimers;
    std::set<qint64> m_cleared; // bounded: the newest page ids are kept
};
