#pragma once

#include <QString>

/// @brief Fails the running test function for every QML error it logs: a TypeError, a
/// ReferenceError, a call of something that is not a function, a failed assignment, a binding
/// loop or a type that cannot be resolved. Such an error means a screen is broken for the person
/// using it, even when the test's own checks pass.
namespace QmlErrorWatch {

/// True for a log message that reports one of those errors.
[[nodiscard]] bool isQmlError(const QString &message);

/// Starts watching for the rest of the test run; a no-op outside a test function (QTest installs
/// its own message handler when the run starts, and the watch must sit in front of it).
void arm();

} // namespace QmlErrorWatch
