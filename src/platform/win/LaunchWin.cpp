/*
 * Starts detached child processes and supplies the paths, file handles and error texts that go
 * with them. startDetached joins the quoted program and arguments into one command line and passes
 * on just the handles it was given, which may come from openDenyingWrites. The meaning of an empty
 * string differs: from startDetached it is success, from the folder and path functions it is
 * failure.
 */
#include "NativeWin.h"

#include <windows.h>

namespace mendora::win {

std::wstring describeError(unsigned long code) {
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast of a pointer to the pointer and the LocalFree below.
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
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
    // System messages end in a full stop and a line break; without them the text fits inside a
    // longer message.
    while (!out.empty() &&
           (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

std::wstring quoteArgument(const std::wstring &argument) {
    // An empty argument (cmd's "start" takes one as the window title) must survive as "".
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be doubled. Before a quote, one backslash becomes three: two for itself and one to
    // escape the quote.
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

std::wstring startDetached(const std::wstring &program, const std::vector<std::wstring> &arguments,
                           bool minimised, unsigned long *processId, const std::wstring &workingFolder,
                           const std::vector<void *> &inherit) {
    // The program comes first on the command line as well, because the child takes its first item
    // as its own name.
    std::wstring commandLine = quoteArgument(program);
    for (const std::wstring &argument : arguments)
        commandLine += L' ' + quoteArgument(argument);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (minimised) {
        startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
        startup.StartupInfo.wShowWindow = SW_SHOWMINNOACTIVE;
    }
    // Only the handles asked for are inherited: a list attribute, and those handles inheritable just
    // for the call, so no other child started meanwhile gets them.
    std::vector<HANDLE> handles;
    for (void *handle : inherit)
        if (handle)
            handles.push_back(static_cast<HANDLE>(handle));
    std::vector<unsigned char> attributeMemory;
    DWORD flags = CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (!handles.empty()) {
        SIZE_T size = 0;
        // This first call is expected to fail; it only reports how many bytes a list with one
        // attribute needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributeMemory.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
            return L"Cannot start " + program + L": " + describeError(GetLastError());
        // The list keeps a pointer to the handles instead of copying them, so `handles` must stay
        // unchanged until the list is deleted.
        if (!UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       handles.data(), handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            // Read before the clean-up, which could overwrite the last error.
            const DWORD code = GetLastError();
            DeleteProcThreadAttributeList(startup.lpAttributeList);
            return L"Cannot start " + program + L": " + describeError(code);
        }
        // Tells CreateProcessW that `startup` is the extended structure; without it the handle
        // list would not be looked at.
        flags |= EXTENDED_STARTUPINFO_PRESENT;
        for (HANDLE handle : handles)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    // A console of its own, so the child outlives ours; CreateProcessW may write to the command line.
    const BOOL started = CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE, flags, nullptr,
        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup.StartupInfo, &process);
    // Saved at once, because the calls that follow may replace it. The clean-up runs whether or
    // not the child started.
    const DWORD code = GetLastError();
    for (HANDLE handle : handles)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started)
        return L"Cannot start " + program + L": " + describeError(code);
    if (processId)
        *processId = process.dwProcessId;
    // Closing these handles does not end the child; it only gives up this process's references to
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

std::wstring systemFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // On success the length leaves out the terminating null. A buffer that is too small yields the
    // size needed instead, which is above MAX_PATH.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(buffer, length);
}

std::wstring shortPath(const std::wstring &path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring out(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), out.data(), size);
    // The first call's size includes the null, the second's length does not, so success means
    // length < size. A larger value means the short path grew between the two calls.
    if (length == 0 || length >= size)
        return {};
    out.resize(length);
    return out;
}

std::wstring commandInterpreter() {
    std::wstring folder = systemFolder();
    if (folder.empty())
        return {};
    // Only a root folder would already end in a backslash.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + L"cmd.exe";
}

void *openDenyingWrites(const std::wstring &path, std::wstring *error) {
    // Others may read (the installer reads itself, Windows maps it to run it) but neither write,
    // rename nor delete it while this handle is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. Turning it into null lets
    // callers test the pointer, and both closeHandle and startDetached skip a null.
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = L"Cannot open " + path + L": " + describeError(GetLastError());
        return nullptr;
    }
    return file;
}

void closeHandle(void *handle) {
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

} // namespace mendora::win
