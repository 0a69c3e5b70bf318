#include "platform/NativeWindow.h"

#include <QRegularExpression>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace NativeWindow {

bool _detectWin10(const QString &versionText) {
    static const QRegularExpression pattern(QStringLiteral("Build (\\d+)"));
    const QRegularExpressionMatch match = pattern.match(versionText);
    qint64 build = 0;
    if (match.hasMatch()) {
        bool ok = false;
        build = match.captured(1).toLongLong(&ok);
        if (!ok)
            build = 0;
    }
    return build >= 1 && build <= 21999;
}

QString osVersionText() {
#ifdef Q_OS_WIN
    // kernelVersion() is "10.0.19045": the build is its third part.
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    const QString build = parts.size() >= 3 ? parts.at(2) : QString();
    return QStringLiteral("\"%1\" %2 (Build %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion(), build);
#else
    return QStringLiteral("%1 %2").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
#endif
}

bool isWin10() {
    static const bool value = _detectWin10(osVersionText());
    return value;
}

#ifdef Q_OS_WIN
namespace {
using GetForegroundWindowFn = HWND(WINAPI *)();
using DwmSetWindowAttributeFn = LONG(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);
GetForegroundWindowFn foregroundWindow = nullptr;
DwmSetWindowAttributeFn setWindowAttribute = nullptr;
HWND _hwnd = nullptr;
} // namespace

void _initWinApi() {
    if (HMODULE user32 = LoadLibraryW(L"user32.dll"))
        foregroundWindow =
            reinterpret_cast<GetForegroundWindowFn>(GetProcAddress(user32, "GetForegroundWindow"));
    if (HMODULE dwmapi = LoadLibraryW(L"dwmapi.dll"))
        setWindowAttribute =
            reinterpret_cast<DwmSetWindowAttributeFn>(GetProcAddress(dwmapi, "DwmSetWindowAttribute"));
}

bool hasForegroundWindowFunction() {
    return foregroundWindow != nullptr;
}

void captureForegroundWindow() {
    if (foregroundWindow)
        _hwnd = foregroundWindow();
}

void captureForegroundWindowOnce() {
    if (!_hwnd)
        captureForegroundWindow();
}

void _applyTitleBarTheme() {
    if (!setWindowAttribute || !_hwnd)
        return;
    auto *value = new DWORD(kCaptionColorRef);
    setWindowAttribute(_hwnd, 35, value, 4);
    setWindowAttribute(_hwnd, 34, value, 4);
    *value = kCaptionTextColorRef;
    setWindowAttribute(_hwnd, 36, value, 4);
    delete value;
}
#else
void _initWinApi() {}
bool hasForegroundWindowFunction() {
    return false;
}
void captureForegroundWindow() {}
void captureForegroundWindowOnce() {}
void _applyTitleBarTheme() {}
#endif

} // namespace NativeWindow
