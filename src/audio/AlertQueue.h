#pragma once

#include "audio/AlertProfile.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

/// @brief One waiting tone.
struct QueuedAlert {
    AlertProfile profile;
    QDateTime queuedAt;   // local time at which playAlert accepted it
    uint64_t arrival = 0; // position in the order of acceptance
    double volume = -1;   // the volume it plays at, 0 to 1; -1: the user's

    /// Negative when this entry plays before `other`: higher priority first, then earlier arrival.
    /// Arrival is a counter rather than `queuedAt`, so two alerts within one clock tick, or a wall
    /// clock set back (daylight saving, time sync), never swap places.
    [[nodiscard]] int compareTo(const QueuedAlert &other) const;
};

/// @brief The tones waiting to play, kept in play order.
class AlertQueue {
  public:
    void push(QueuedAlert entry);
    /// Removes and returns the entry that plays next.
    std::optional<QueuedAlert> takeFirst();
    void clear() { m_entries.clear(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] int size() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] const std::vector<QueuedAlert> &entries() const { return m_entries; }

  private:
    std::vector<QueuedAlert> m_entries; // sorted; a handful at most, so a sorted insert is cheapest
};
