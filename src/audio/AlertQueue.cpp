#include "audio/AlertQueue.h"

#include <algorithm>

int _QueuedAlert::compareTo(const _QueuedAlert &other) const {
    if (profile.priority != other.profile.priority)
        return profile.priority < other.profile.priority ? -1 : 1;
    if (arrival != other.arrival)
        return arrival < other.arrival ? -1 : 1;
    return 0;
}

void AlertQueue::push(_QueuedAlert entry) {
    const auto at =
        std::upper_bound(m_entries.begin(), m_entries.end(), entry,
                         [](const _QueuedAlert &a, const _QueuedAlert &b) { return a.compareTo(b) < 0; });
    m_entries.insert(at, std::move(entry));
}

std::optional<_QueuedAlert> AlertQueue::takeFirst() {
    if (m_entries.empty())
        return std::nullopt;
    _QueuedAlert first = std::move(m_entries.front());
    m_entries.erase(m_entries.begin());
    return first;
}
