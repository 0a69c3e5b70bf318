/*
 * Builds the batch file that installs the update after the client exits, and the cmd.exe call that
 * runs it. Its wait loop repeats while find sees the client in the task list (errorlevel 0).
 */
#include "update/LauncherScript.h"

// "50%off" becomes "50%%off", which cmd.exe reads back as "50%off".
QString LauncherScript::batchLiteral(const QString &path) {
    QString out = path;
    return out.replace(u'%', QStringLiteral("%%"));
}

QByteArray LauncherScript::text(const QString &installerPath) {
    // Order matters: "/wait" holds back the relaunch until the installer ends, and the script
    // deletes itself last because cmd.exe reads it as it runs.
    const QStringList lines{
        QStringLiteral("@echo off"),
        // cmd.exe decodes a batch file line by line in the console's code page: UTF-8 from here on.
        QStringLiteral("chcp 65001 >NUL"),
        QStringLiteral(":wait"),
        QStringLiteral(
            R"(tasklist /FI "IMAGENAME eq Mendora-Client.exe" 2>NUL | find /I "Mendora-Client.exe" >NUL)"),
        QStringLiteral("if not errorlevel 1 ( timeout /t 1 /nobreak >NUL & goto wait )"),
        QStringLiteral(R"(start "" /wait ")") + batchLiteral(installerPath) +
            QStringLiteral(R"(" /SILENT /NORESTART /CLOSEAPPLICATIONS)"),
        QStringLiteral("echo Relaunching Mendora Client..."),
        QStringLiteral(R"(start "" "%LOCALAPPDATA%\Programs\Mendora Client\Mendora-Client.exe")"),
        QStringLiteral(R"(del "%~f0")"),
    };
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

QStringList LauncherScript::cmdArguments(const QString &scriptName) {
    return {QStringLiteral("/c"), scriptName};
}

QString LauncherScript::cmdPath(const QString &systemFolder) {
    QString folder = systemFolder;
    // "C:\Windows\" and "C:\Windows" both give "C:\Windows\cmd.exe".
    while (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        folder.chop(1);
    return folder + QStringLiteral("\\cmd.exe");
}
