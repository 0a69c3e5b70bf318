#pragma once
// The threads that talk to the practice's database. A database can answer slowly, a few bytes at a
// time, or never; its client library then blocks whatever thread asked. So every read runs on a
// BridgeWorker of its own, and whoever asked stops waiting at a deadline and retires the worker: its
// thread ends, closing the connection it made, whenever the database lets go of it. Nothing waits for
// that, not the next read (a fresh worker) and not shutdown.

#include "OpenDentalReader.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mendora::server {

class BridgeWorker : public std::enable_shared_from_this<BridgeWorker> {
  public:
    /// A job runs on the worker's thread with the worker's one kept connection (null until a job
    /// makes it; a job may replace it).
    using Job = std::function<void(std::unique_ptr<OpenDentalConnection> &connection)>;

    /// How many workers may run at once, stuck ones included; past it, no new worker starts.
    static constexpr int kMaxRunning = 16;

    /// @brief A new worker with its thread started, or null when kMaxRunning are still running. The
    /// thread holds the worker, so a weak pointer to it expires when the thread ends.
    static std::shared_ptr<BridgeWorker> start();
    /// @brief Workers whose threads have not ended yet, in the whole process.
    static int running();

    /// @brief Queues a job; the worker runs its jobs one at a time, in order.
    void run(Job job);
    /// @brief No further jobs: the thread ends once those queued are done.
    void finish();
    /// @brief No further jobs: queued ones are dropped and the thread ends after the current one.
    void retire();

    BridgeWorker() = default;
    BridgeWorker(const BridgeWorker &) = delete;
    BridgeWorker &operator=(const BridgeWorker &) = delete;

  private:
    void loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_finishing = false;
    bool m_retired = false;
};

} // namespace mendora::server
