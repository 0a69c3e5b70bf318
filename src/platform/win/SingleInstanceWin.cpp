#include "NativeWin.h"

#include <windows.h>

namespace mendora::win {

InstanceGate acquireSingleInstance(const std::wstring &mutexName) {
    InstanceGate gate;
    // Owned at creation: the first copy holds it until it exits.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
    const DWORD error = GetLastError();
    if (!mutex)
        return gate;
    gate.mutex = mutex;
    gate.firstCopy = error != ERROR_ALREADY_EXISTS;
    return gate;
}

RaiseResult raiseWindowByTitle(const std::wstring &title) {
    RaiseResult result;
    HWND other = FindWindowW(nullptr, title.c_str());
    if (!other)
        return result;
    result.found = true;
    ShowWindow(other, SW_RESTORE); // its return is the earlier visibility, not success
    result.foreground = SetForegroundWindow(other) != FALSE;
    result.visible = IsWindowVisible(other) != FALSE;
    return result;
}

} // namespace mendora::win
