#pragma once

#include "core/TimeContext.h"

class QObject;
class QQmlEngine;

/// @brief The time context of controllers that QML builds: the one provided to their engine, else the
/// system's. The client never provides one; a view test provides its own to its engine.
namespace QmlTimeContext {

/// The context of the engine that built `object`.
const TimeContext &of(const QObject *object);
/// Every controller this engine builds takes its time from `context`, which must outlive the engine.
void provide(QQmlEngine &engine, const TimeContext &context);

} // namespace QmlTimeContext
