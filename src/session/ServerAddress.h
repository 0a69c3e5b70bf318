#pragma once

#include <QString>

/// @brief Trims white space at both ends, drops one trailing "/" and puts the scheme in lower case;
/// nothing else changes.
QString normalizeServerAddress(const QString &typed);

/// @brief The scheme before "://" in lower case; the rest as it stands.
QString lowerCaseScheme(const QString &address);

/// The address the field shows on a first run.
inline const QString kDefaultServerAddress = QStringLiteral("http://192.168.1.100:8000");
