#include "NativeWin.h"

#include <windows.h>

namespace mendora::win {

std::wstring describeError(unsigned long code) {
    wchar_t *text = nullptr;
    const DWORD size =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring out;
    if (size && text) {
        out.assign(text, size);
    } else {
        wchar_t hex[16];
        swprintf(hex, 16, L"0x%08lX", code);
        out = L"error " + std::wstring(hex);
    }
    LocalFree(text);
    while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

std::wstring quoteArgument(const std::wstring &argument) {
    // An empty argument (cmd's "start" takes one as the window title) must survive as "".
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes only escape when a quote follows them.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\'); // before the closing quote
    out.push_back(L'"');
    return out;
}

std::wstring startDetached(const std::wstring &program, const std::vector<std::wstring> &arguments, bool minimised,
                           unsigned long *processId) {
    std::wstring commandLine = quoteArgument(program);
    for (const std::wstring &argument : arguments)
        commandLine += L' ' + quoteArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (minimised) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWMINNOACTIVE;
    }
    PROCESS_INFORMATION process{};
    // A console of its own, so the child outlives ours; CreateProcessW may write to the command line.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &process))
        return L"Cannot start " + program + L": " + describeError(GetLastError());
    if (processId)
        *processId = process.dwProcessId;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

} // namespace mendora::win
