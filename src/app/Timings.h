#pragma once

#include <chrono>

/// @brief Every duration of the product in one place, at its real value.
/// Tests shorten them (Timings::current() is writable) instead of sleeping through real time.
struct Timings {
    std::chrono::milliseconds probeDeadline{5000};      // server address probe, total
    std::chrono::milliseconds themeAnimation{200};      // palette change across the app
    std::chrono::milliseconds singleInstanceReply{2000}; // second copy waiting for the first

    static Timings &current();
};
