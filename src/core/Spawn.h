#pragma once

#include <QCoroTask>

/// @brief Starts a task that nobody awaits. An exception escaping it goes to the failure screen
/// instead of vanishing inside the coroutine frame.
void spawn(QCoro::Task<> task);
