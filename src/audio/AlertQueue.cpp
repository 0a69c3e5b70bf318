/*
 * Keeps waiting tones sorted as they arrive, so taking the next one is just removing the front.
 */
#include "audio/AlertQueue.h"

#include <algorithm>

// Relies on the enum's declaration order, urgent before normal before low; reordering it would
// change what plays first.
int QueuedAlert::compareTo(const QueuedAlert &other) const {
    if (profile.priority != other.profile.priority)
        return profile.priority < other.profile.priority ? -1 : 1;
    if (arrival != other.arrival)
        return arrival < other.arrival ? -1 : 1;
    return 0;
}

void AlertQueue::push(QueuedAlert entry) {
    // Finds the first entry that plays after the new one. With urgent 2 and normal 3 waiting,
    // urgent 4 goes between them and normal 5 at the end.
    const auto at =
        std::upper_bound(m_entries.begin(), m_entries.end(), entry,
                         [](const QueuedAlert &a, const QueuedAlert &b) { return a.compareTo(b) < 0; });
    m_entries.insert(at, std::move(entry));
}

std::optional<QueuedAlert> AlertQueue::takeFirst() {
    if (m_entries.empty())
        return std::nullopt;
    QueuedAlert first = std::move(m_entries.front());
    m_entries.erase(m_entries.begin());
    return first;
}
