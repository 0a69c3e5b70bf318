#pragma once

// Windows only, and free of Qt: the client's calls into the Windows API. Wide strings and plain
// values cross this interface, so the layer builds and is tested on its own with a Windows
// compiler. Handles travel as void * (an HWND or a HANDLE).
#include <cstdint>
#include <string>
#include <vector>

namespace mendora::win {

// ---- single instance ------------------------------------------------------------------------

/// The outcome of taking the per-user named mutex.
struct InstanceGate {
    /// False when another process already holds the mutex.
    bool firstCopy = true;
    /// The mutex, owned for the life of the process (the system releases it at exit); may be null.
    void *mutex = nullptr;
};

/// Creates (or opens) the named mutex. Any failure answers firstCopy = true: a broken gate must
/// not keep the client from starting.
InstanceGate acquireSingleInstance(const std::wstring &mutexName);

/// What bringing a window forward did.
struct RaiseResult {
    bool found = false;      ///< a top-level window with that exact title exists
    bool foreground = false; ///< SetForegroundWindow reported success
    bool visible = false;    ///< the window is visible afterwards
};

/// Finds the top-level window titled `title`, restores it (SW_RESTORE) and brings it to the front.
RaiseResult raiseWindowByTitle(const std::wstring &title);

// ---- the main window's caption ----------------------------------------------------------------

/// The current foreground window, or null when the system has none (or no user32).
void *foregroundWindow();

/// Sets the caption and border colour (DWMWA_CAPTION_COLOR, DWMWA_BORDER_COLOR) and the caption
/// text colour (DWMWA_TEXT_COLOR), each a 0x00BBGGRR colour reference. Windows before 11 and
/// systems without dwmapi refuse; false then.
bool applyCaptionColours(void *window, std::uint32_t captionColorRef, std::uint32_t textColorRef);

// ---- the Start-menu shortcut that toasts are attributed to ------------------------------------

/// Writes the shortcut at linkPath (its folder is created) to `target`, with the application
/// user model id `appId` in its property store. Empty on success; otherwise why not.
std::wstring createShortcut(const std::wstring &linkPath, const std::wstring &target,
                            const std::wstring &appId);

/// The application user model id stored in the shortcut at linkPath; empty when none or unreadable.
std::wstring shortcutAppId(const std::wstring &linkPath);

// ---- detached processes -----------------------------------------------------------------------

/// One argument quoted the way CommandLineToArgvW and the C runtime split it back.
std::wstring quoteArgument(const std::wstring &argument);

/// CREATE_NO_WINDOW, for processes started by other means (QProcess) that must show no console.
inline constexpr unsigned long kCreateNoWindow = 0x08000000;

/// Starts `program` with `arguments`, detached from this process (own console, own process group).
/// `minimised`: its first window opens minimised without taking the focus. workingFolder: the
/// child's current folder (empty: this process's). The child inherits exactly the handles in
/// `inherit` and no other. On success, processId (when given) receives the child's id. Empty on
/// success; otherwise why not.
std::wstring startDetached(const std::wstring &program, const std::vector<std::wstring> &arguments,
                           bool minimised, unsigned long *processId = nullptr,
                           const std::wstring &workingFolder = {}, const std::vector<void *> &inherit = {});

/// The system folder (GetSystemDirectoryW, e.g. C:\Windows\System32); empty if it cannot be read.
std::wstring systemFolder();

/// The path's short (8.3) form (GetShortPathNameW); empty when the system gives none.
std::wstring shortPath(const std::wstring &path);

/// cmd.exe by its full path in the system folder; empty if the folder cannot be read.
std::wstring commandInterpreter();

/// Opens an existing file for reading while denying everyone else writing or deleting it, for as
/// long as the handle (or a child's inherited copy) stays open. Null on failure, with error set.
void *openDenyingWrites(const std::wstring &path, std::wstring *error);

/// Closes a handle from openDenyingWrites; null is ignored.
void closeHandle(void *handle);

/// The command the system opens a file type (".pdf") or an address scheme ("mailto") with
/// (AssocQueryStringW, its "open" verb); empty when nothing is associated.
std::wstring associatedCommand(const std::wstring &typeOrScheme);

/// The system's message for an error code (GetLastError or an HRESULT).
std::wstring describeError(unsigned long code);

} // namespace mendora::win
