#pragma once

#include <QString>

namespace UpdateVersion {

/// This build's version, three decimal components ("7.5.0").
QString current();

/// Whether an offered version is newer than this build: the first three dot-separated components
/// compared as decimal integers, a missing one counting as 0, anything after the third ignored; a
/// piece that is not a number makes it false.
bool isNewer(const QString &offered);

} // namespace UpdateVersion
