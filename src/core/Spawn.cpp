/*
 * Runs a task inside a wrapper coroutine that catches and reports whatever the task throws.
 */
#include "core/Spawn.h"

#include "core/FailureReport.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        FailureReport::reportCurrentException();
    }
}
} // namespace

void spawn(QCoro::Task<> task) {
    guarded(std::move(task));
}
