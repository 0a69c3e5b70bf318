#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LauncherScript {

/// The batch script that waits for the client to exit, runs the installer silently, starts the
/// installed client and deletes itself: every line ended by CR LF, the last included. It switches
/// the console to UTF-8 before any line that names a path, and its bytes are UTF-8, so a user
/// folder such as "José" names the same file to cmd.exe; a "%" in the path is doubled so cmd.exe
/// never expands it. (Where Windows has a plain short 8.3 name for the installer, the caller passes
/// that: it reads alike in any code page.)
QByteArray text(const QString &installerPath);

/// A path as a batch file's line must spell it: every "%" doubled.
QString batchLiteral(const QString &path);

/// How the script is started: cmd.exe, in the script's own folder and in a minimised console of
/// its own, with these arguments runs it. That cmd.exe runs the script itself (not through
/// "start"), so the installer's handle it inherits stays open until the script ends. The script
/// goes by its bare name, so no part of its folder's path passes through cmd.exe's command line,
/// where a "%" could not be escaped.
QStringList cmdArguments(const QString &scriptName);

/// cmd.exe by its full path in the system folder, never found through the search path.
QString cmdPath(const QString &systemFolder);

} // namespace LauncherScript
