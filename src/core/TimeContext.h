#pragma once

#include "core/Clock.h"
#include "core/Timings.h"

/// @brief Where a controller takes its time from: "now" and every duration it waits. The product runs
/// on the system clock and the real timings; a test hands its controllers a context of its own (a
/// clock it moves, shortened timings) instead of changing anything process-wide.
struct TimeContext {
    const Clock *clock = &Clock::system();
    Timings timings;

    [[nodiscard]] QDateTime now() const { return clock->now(); }
    /// The system clock and the real timings.
    static const TimeContext &system();
};

/// @brief A clock that reads whatever context it points at, for parts built before their owner knows
/// its context.
class ContextClock : public Clock {
  public:
    explicit ContextClock(const TimeContext *context) : m_context(context) {}
    [[nodiscard]] QDateTime now() const override { return m_context->now(); }

  private:
    const TimeContext *m_context;
};
