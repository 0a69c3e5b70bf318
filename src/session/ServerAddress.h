#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

/// @brief Trims white space at both ends and drops one trailing "/"; nothing else changes.
QString normalizeServerAddress(const QString &typed);

/// The address the field shows on a first run.
inline const QString kDefaultServerAddress = QStringLiteral("http://192.168.1.100:8000");

/// @brief Discovery hook: no network search is made, it completes at once with no address.
QCoro::Task<std::optional<QString>> _discoverMendora();
