#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LauncherScript {

/// The batch script that waits for the client to exit, runs the installer silently, starts the
/// installed client and deletes itself: every line ended by CR LF, the last included.
QByteArray text(const QString &installerPath);

/// How the script is started: "cmd.exe" with these arguments runs it in a minimised console.
QStringList cmdArguments(const QString &scriptPath);

} // namespace LauncherScript
