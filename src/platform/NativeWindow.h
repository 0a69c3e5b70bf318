#pragma once

#include <QString>

#include <cstdint>

/// @brief Direct calls into the Windows system libraries for what the window layer does not offer.
/// Elsewhere every function binds nothing and does nothing, so callers never need an #ifdef.
class QWindow;

namespace NativeWindow {

/// True when the build number after "Build " lies from 1 to 21999 (Windows 10).
bool detectWin10(const QString &versionText);
/// The operating system's version text, "... (Build N)" on Windows.
QString osVersionText();
/// detectWin10 of this machine, computed once.
bool isWin10();

/// Binds GetForegroundWindow and DwmSetWindowAttribute; never fails outward.
void initWinApi();
bool hasForegroundWindowFunction();
/// Stores the current foreground window as the main window's handle (_hwnd).
void captureForegroundWindow();
/// Captures the handle only when none is known yet.
void captureForegroundWindowOnce();
/// Gives the native caption the application's blue with white text. No-op when unbound or no handle.
void applyTitleBarTheme();

/// 0x00BBGGRR colour reference of the caption blue 0xFF1D4ED8.
constexpr std::uint32_t kCaptionColorRef = 0x00D84E1D;
constexpr std::uint32_t kCaptionTextColorRef = 0x00FFFFFF;

/// Keeps the window off the task bar or puts it back. Windows and macOS do it with the tool-window
/// flag; on X11 the window manager reads the EWMH skip-taskbar and skip-pager states, which this
/// sets (before mapping as a property Qt keeps, afterwards by asking the window manager).
void setSkipTaskbar(QWindow *window, bool on);

} // namespace NativeWindow
