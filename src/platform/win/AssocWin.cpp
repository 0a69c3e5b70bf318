// What the system opens a file type or an address scheme with, asked before opening: without a
// program, ShellExecute shows the system's app picker instead of failing.
#include "platform/win/NativeWin.h"

#include <shlwapi.h>
#include <windows.h>

namespace mendora::win {

std::wstring associatedCommand(const std::wstring &typeOrScheme) {
    if (typeOrScheme.empty())
        return {};
    wchar_t command[2048];
    DWORD length = sizeof command / sizeof command[0];
    const HRESULT result = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND,
                                             typeOrScheme.c_str(), L"open", command, &length);
    if (FAILED(result) || length <= 1)
        return {};
    return std::wstring(command);
}

} // namespace mendora::win
