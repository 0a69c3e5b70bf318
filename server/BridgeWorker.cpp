#include "BridgeWorker.h"

#include <atomic>
#include <thread>

namespace mendora::server {

namespace {
std::atomic<int> g_running{0};
}

std::shared_ptr<BridgeWorker> BridgeWorker::start() {
    // Reserve a place first, so two threads starting workers cannot both take the last one.
    if (g_running.fetch_add(1) >= kMaxRunning) {
        g_running.fetch_sub(1);
        return nullptr;
    }
    auto worker = std::make_shared<BridgeWorker>();
    try {
        // The thread holds the worker: it outlives whoever retired it.
        std::thread([worker] { worker->loop(); }).detach();
    } catch (const std::system_error &) {
        g_running.fetch_sub(1);
        return nullptr;
    }
    return worker;
}

int BridgeWorker::running() {
    return g_running.load();
}

void BridgeWorker::run(Job job) {
    {
        const std::lock_guard locker(m_lock);
        if (m_retired || m_finishing)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void BridgeWorker::finish() {
    {
        const std::lock_guard locker(m_lock);
        m_finishing = true;
    }
    m_wake.notify_one();
}

void BridgeWorker::retire() {
    {
        const std::lock_guard locker(m_lock);
        m_retired = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
}

void BridgeWorker::loop() {
    {
        std::unique_ptr<OpenDentalConnection> connection; // made, used and closed on this thread
        for (;;) {
            Job job;
            {
                std::unique_lock locker(m_lock);
                m_wake.wait(locker, [this] { return m_retired || m_finishing || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job(connection);
        }
    }
    g_running.fetch_sub(1);
}

} // namespace mendora::server
