#pragma once

// Windows only, and free of Qt: one file handed to the system's share dialog.
#include <string>

namespace mendora::win {

/// Opens the share dialog (Windows 10 and later) for the window `window` (an HWND) with the file at
/// `path`, its title and, when not empty, an accompanying text. The dialog asks for its data after
/// this returns; the file is read then. Where the share dialog cannot be had (a build without the
/// Windows SDK's WinRT headers, or a system without the share broker), Explorer shows the file
/// selected instead. Empty when the file was handed on; otherwise why not.
std::wstring shareFile(void *window, const std::wstring &path, const std::wstring &title,
                       const std::wstring &text);

/// Explorer opens the file's folder with the file selected. Empty on success; otherwise why not.
std::wstring showInExplorer(const std::wstring &path);

} // namespace mendora::win
