#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

/// @brief Trims white space at both ends, drops one trailing "/" and puts the scheme in lower case;
/// nothing else changes.
QString normalizeServerAddress(const QString &typed);

/// @brief The scheme before "://" in lower case; the rest as it stands.
QString lowerCaseScheme(const QString &address);

/// The address the field shows on a first run.
inline const QString kDefaultServerAddress = QStringLiteral("http://192.168.1.100:8000");

namespace Discovery {
/// @brief Discovery hook: no network search is made, it completes at once with no address.
QCoro::Task<std::optional<QString>> _discoverMendora();
} // namespace Discovery
