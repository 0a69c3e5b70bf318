#pragma once

#include <QString>

#include <exception>
#include <functional>

/// @brief What the failure screen shows: the error's text and the stack where it was thrown.
struct FailureInfo {
    QString error;
    QString stack;
};

/// @brief The one place an error that nobody caught ends up (start-up, coroutines, slots).
class FailureReport {
  public:
    using Handler = std::function<void(const FailureInfo &)>;

    /// Installed once by the application; without one the failure goes to stderr.
    static void setHandler(Handler handler);
    /// Call from inside a catch block.
    static void reportCurrentException();
    static void report(const FailureInfo &info);

    /// The text of an exception as the failure screen prints it.
    static QString describe(std::exception_ptr error);
};
