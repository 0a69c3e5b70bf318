#pragma once

#include <QString>

/// @brief Stack traces for the failure screen. C++ exceptions carry no stack, so the address list is
/// recorded at each throw (cheap: raw addresses only) and turned into text only when reported.
namespace ThrowTrace {
/// Records the caller's stack as this thread's last throw; called by the throw hook.
void recordThrow();
/// The stack of the most recent throw on this thread, empty when none was recorded.
QString lastThrowStack();
/// The stack of the caller.
QString currentStack();
} // namespace ThrowTrace
