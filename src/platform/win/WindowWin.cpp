#include "NativeWin.h"

#include <windows.h>

namespace mendora::win {

namespace {
// dwmapi is looked up at run time: a system without it (or without the attributes) still starts.
using DwmSetWindowAttributeFn = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);

DwmSetWindowAttributeFn dwmSetWindowAttribute() {
    static const DwmSetWindowAttributeFn function = [] {
        HMODULE dwmapi = LoadLibraryW(L"dwmapi.dll");
        return dwmapi ? reinterpret_cast<DwmSetWindowAttributeFn>(
                            reinterpret_cast<void *>(GetProcAddress(dwmapi, "DwmSetWindowAttribute")))
                      : nullptr;
    }();
    return function;
}

// Windows 11's caption attributes; older SDK headers do not name them.
constexpr DWORD kBorderColor = 34;
constexpr DWORD kCaptionColor = 35;
constexpr DWORD kTextColor = 36;
} // namespace

void *foregroundWindow() {
    return GetForegroundWindow();
}

bool applyCaptionColours(void *window, std::uint32_t captionColorRef, std::uint32_t textColorRef) {
    const DwmSetWindowAttributeFn set = dwmSetWindowAttribute();
    if (!set || !window)
        return false;
    HWND hwnd = static_cast<HWND>(window);
    const DWORD caption = captionColorRef;
    const DWORD text = textColorRef;
    const bool captionSet = SUCCEEDED(set(hwnd, kCaptionColor, &caption, sizeof caption));
    const bool borderSet = SUCCEEDED(set(hwnd, kBorderColor, &caption, sizeof caption));
    const bool textSet = SUCCEEDED(set(hwnd, kTextColor, &text, sizeof text));
    return captionSet && borderSet && textSet;
}

} // namespace mendora::win
