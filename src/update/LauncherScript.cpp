#include "update/LauncherScript.h"

QByteArray LauncherScript::text(const QString &installerPath) {
    const QStringList lines{
        QStringLiteral("@echo off"),
        QStringLiteral(":wait"),
        QStringLiteral(R"(tasklist /FI "IMAGENAME eq Mendora-Client.exe" 2>NUL | find /I "Mendora-Client.exe" >NUL)"),
        QStringLiteral("if not errorlevel 1 ( timeout /t 1 /nobreak >NUL & goto wait )"),
        QStringLiteral(R"(start "" /wait ")") + installerPath + QStringLiteral(R"(" /SILENT /NORESTART /CLOSEAPPLICATIONS)"),
        QStringLiteral("echo Relaunching Mendora Client..."),
        QStringLiteral(R"(start "" "%LOCALAPPDATA%\Programs\Mendora Client\Mendora-Client.exe")"),
        QStringLiteral(R"(del "%~f0")"),
    };
    QByteArray out;
    for (const QString &line : lines)
        out += line.toLocal8Bit() + "\r\n";
    return out;
}

QStringList LauncherScript::cmdArguments(const QString &scriptPath) {
    return {QStringLiteral("/c"), QStringLiteral("start"), QString(), QStringLiteral("/min"), scriptPath};
}
