#pragma once

#include <QDateTime>

/// @brief "Now", injectable: production uses the system clock, tests a manual one.
class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    static Clock &system() {
        static Clock clock;
        return clock;
    }
};
