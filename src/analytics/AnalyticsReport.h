#pragma once

#include "net/WireReaders.h"

#include <QVariantMap>

/// @brief The analytics report as the screen draws it, read from the server's summary: the summary
/// cards, the insight and bottleneck texts, and each chart's and list's rows with their labels,
/// tooltips and scales. A section the summary lacks (or sends in a shape that cannot be drawn) is
/// left out of the map, and the screen says it is not available.
///
/// Colours the palette decides are given by role ("silver", "info", "success", "warning",
/// "danger", "silverDim") so they follow the theme; a colour the server sent is a QColor, and an
/// unreadable one is left out for the screen's fallback.
namespace AnalyticsReport {

/// Keys: "cards" (always), "insights", "bottlenecks", "rooms", "roomScaleTop", "roomChartHeight",
/// "hours", "hourScaleTop", "trend", "trendScaleTop", "types", "responses".
QVariantMap build(const Json &summary);

/// The response thresholds' palette role: "danger", "warning" or "success".
QString levelRole(double seconds);

} // namespace AnalyticsReport
