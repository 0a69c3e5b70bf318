// The Windows native layer on Windows' own API, as Wine provides it: built with MinGW and run by
// run-win-native-test.sh. No Qt here: the layer must stand on the Windows API alone.
//
// The program starts copies of itself to play the second client ("second-copy"), the detached
// child ("detached-child") and the launcher holding the installer ("holding-child").
#include "platform/win/Authenticode.h"
#include "platform/win/NativeWin.h"

// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
// clang-format on

using namespace mendora::win;

namespace {
int failures = 0;
int checks = 0;

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        ++checks;                                                                                            \
        if (!(condition)) {                                                                                  \
            ++failures;                                                                                      \
            std::printf("FAIL!  : %s:%d: %s\n", __FILE__, __LINE__, #condition);                             \
        }                                                                                                    \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                           \
    do {                                                                                                     \
        ++checks;                                                                                            \
        const std::wstring a_ = (actual), e_ = (expected);                                                   \
        if (a_ != e_) {                                                                                      \
            ++failures;                                                                                      \
            std::printf("FAIL!  : %s:%d: %s is \"%ls\", expected \"%ls\"\n", __FILE__, __LINE__, #actual,    \
                        a_.c_str(), e_.c_str());                                                             \
        }                                                                                                    \
    } while (0)

/// True under Wine: its ntdll exports wine_get_version.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

/// What Wine does not do, said plainly; the checks that remain still run. On Windows itself the
/// same shortfall is a failure.
void wineLacks(const char *what) {
    if (underWine()) {
        std::printf("WINE   : %s\n", what);
    } else {
        ++checks;
        ++failures;
        std::printf("FAIL!  : %s\n", what);
    }
}

/// The target path stored in the shortcut, read back through the Shell's own link object.
std::wstring shortcutTarget(const std::wstring &link) {
    std::wstring target;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return target;
    IShellLinkW *shellLink = nullptr;
    IPersistFile *file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&shellLink))) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
            target = path;
    }
    if (file)
        file->Release();
    if (shellLink)
        shellLink->Release();
    CoUninitialize();
    return target;
}

std::vector<std::wstring> arguments() {
    int count = 0;
    wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> out(list, list + (list ? count : 0));
    LocalFree(list);
    return out;
}

std::wstring selfPath() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(size);
    return path;
}

std::wstring tempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD size = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, size);
    folder += L"mendora-win-native-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool writeText(const std::wstring &path, const std::wstring &text) {
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), sizeof(wchar_t), text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

std::wstring readText(const std::wstring &path) {
    FILE *file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return {};
    std::wstring text;
    wchar_t buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, sizeof(wchar_t), 256, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

/// Waits for the process to end, answering this thread's window messages meanwhile: another
/// process's ShowWindow on our window waits for us to handle it. Its exit code, or -1 on timeout.
long waitPumping(HANDLE process, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return -1;
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, DWORD(deadline - now), QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            return long(code);
        }
        if (woke != WAIT_OBJECT_0 + 1)
            return -1;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

/// Runs this program again with these arguments and waits for it; its exit code, or -1.
long runSelf(const std::vector<std::wstring> &args) {
    std::wstring line = quoteArgument(selfPath());
    for (const auto &a : args)
        line += L' ' + quoteArgument(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    CloseHandle(process.hThread);
    const long code = waitPumping(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    return code;
}

// The second copy's answers, as exit-code bits.
constexpr long kFirstCopy = 1, kFound = 2, kForeground = 4, kVisible = 8;

int secondCopy(const std::wstring &mutexName, const std::wstring &title) {
    const InstanceGate gate = acquireSingleInstance(mutexName);
    long bits = gate.firstCopy ? kFirstCopy : 0;
    if (!gate.firstCopy) {
        const RaiseResult raised = raiseWindowByTitle(title);
        bits |= (raised.found ? kFound : 0) | (raised.foreground ? kForeground : 0) |
                (raised.visible ? kVisible : 0);
    }
    return int(bits);
}

int detachedChild(const std::wstring &resultPath, const std::vector<std::wstring> &rest) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    std::wstring report = (startup.dwFlags & STARTF_USESHOWWINDOW)
                              ? L"show=" + std::to_wstring(startup.wShowWindow)
                              : L"show=none";
    for (const auto &a : rest)
        report += L"|" + a;
    return writeText(resultPath, report) ? 0 : 1;
}

/// Plays the launcher that inherited the installer's handle: notes its working folder, then waits
/// to be ended.
int holdingChild(const std::wstring &resultPath) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, folder);
    if (!writeText(resultPath, folder))
        return 1;
    Sleep(60000);
    return 0;
}

/// Whether anyone may open the file for writing right now.
bool writable(const std::wstring &path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool writeBytes(const std::wstring &path, const std::string &bytes) {
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

/// UTF-8 of a wide string.
std::string utf8(const std::wstring &text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

HWND makeWindow(const std::wstring &title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MendoraWinNativeTest";
    RegisterClassW(&windowClass);
    // Created hidden: only the second copy's restore makes it visible.
    return CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 400,
                           300, nullptr, nullptr, windowClass.hInstance, nullptr);
}

void testArgumentQuoting() {
    CHECK_EQ(quoteArgument(L"plain"), L"plain");
    CHECK_EQ(quoteArgument(L""), L"\"\"");
    CHECK_EQ(quoteArgument(L"C:\\Program Files\\x.exe"), L"\"C:\\Program Files\\x.exe\"");
    CHECK_EQ(quoteArgument(L"say \"hi\""), L"\"say \\\"hi\\\"\"");
    CHECK_EQ(quoteArgument(L"ends in\\"), L"\"ends in\\\\\"");
}

void testSingleInstance() {
    const std::wstring mutexName = L"Mendora-WinNativeTest-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring title = L"Mendora test window " + std::to_wstring(GetCurrentProcessId());
    HWND window = makeWindow(title);
    CHECK(window != nullptr);
    CHECK(!IsWindowVisible(window));

    const InstanceGate gate = acquireSingleInstance(mutexName);
    CHECK(gate.firstCopy);
    CHECK(gate.mutex != nullptr);

    const long bits = runSelf({L"second-copy", mutexName, title});
    std::printf("INFO   : second copy answered %ld\n", bits);
    CHECK(bits >= 0);
    CHECK(!(bits & kFirstCopy)); // the mutex is held: the second copy must stop
    CHECK(bits & kFound);        // and it found this window by its title
    CHECK(bits & kVisible);      // which its restore showed
    CHECK(IsWindowVisible(window));
    CHECK(!IsIconic(window));
    if (bits & kForeground)
        CHECK(foregroundWindow() == window);
    else if (bits & kFound)
        wineLacks("SetForegroundWindow from the second process did not report success");

    // Nothing found by a title no window has.
    const RaiseResult none = raiseWindowByTitle(L"no window is called this " + mutexName);
    CHECK(!none.found && !none.visible);

    // Caption colours: the guard refuses no window; DWM's attributes are Windows 11's.
    CHECK(!applyCaptionColours(nullptr, 0x00D84E1D, 0x00FFFFFF));
    if (!applyCaptionColours(window, 0x00D84E1D, 0x00FFFFFF))
        wineLacks("DwmSetWindowAttribute with the caption colours (Windows 11's) is refused");

    // Once the first copy lets go, the next one may run.
    CloseHandle(static_cast<HANDLE>(gate.mutex));
    const long after = runSelf({L"second-copy", mutexName, title});
    CHECK(after >= 0 && (after & kFirstCopy));
    DestroyWindow(window);
}

void testShortcut(const std::wstring &folder) {
    const std::wstring link = folder + L"\\Start Menu\\Programs\\Mendora Client.lnk";
    const std::wstring error = createShortcut(link, selfPath(), L"Mendora.Client");
    CHECK_EQ(error, L"");
    CHECK(GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES);
    // The Shell's reader finds the target it was given (compared without regard to case, as paths are).
    const std::wstring target = shortcutTarget(link);
    ++checks;
    if (lstrcmpiW(target.c_str(), selfPath().c_str()) != 0) {
        ++failures;
        std::printf("FAIL!  : the shortcut's target is \"%ls\", expected \"%ls\"\n", target.c_str(),
                    selfPath().c_str());
    }
    const std::wstring id = shortcutAppId(link);
    if (id.empty() && error.empty())
        wineLacks("the shell link's IPropertyStore: SetValue of PKEY_AppUserModel_ID is a stub and GetValue "
                  "answers E_NOTIMPL, so the id cannot be read back");
    else
        CHECK_EQ(id, L"Mendora.Client");
    // No id from a file that is not there.
    CHECK_EQ(shortcutAppId(folder + L"\\no such.lnk"), L"");
}

void testSignature(const std::wstring &folder) {
    // This very program is not signed; nor is a plain file; nor is a missing one.
    const ExpectedSigner publisher{L"Mendora Software", L"Mendora Labs", {}};
    const std::wstring unsignedExe = verifyAuthenticode(selfPath(), publisher);
    std::printf("INFO   : unsigned program: %ls\n", unsignedExe.c_str());
    CHECK(!unsignedExe.empty());
    const std::wstring text = folder + L"\\md_client_update.exe";
    CHECK(writeText(text, L"MZ but not a program"));
    const std::wstring unsignedFile = verifyAuthenticode(text, publisher);
    std::printf("INFO   : unsigned file: %ls\n", unsignedFile.c_str());
    CHECK(!unsignedFile.empty());
    CHECK(!verifyAuthenticode(folder + L"\\missing.exe", publisher).empty());
    // Checked through a handle held open: the same verdict.
    std::wstring error;
    void *held = openDenyingWrites(selfPath(), &error);
    CHECK_EQ(error, L"");
    CHECK(!verifyAuthenticode(selfPath(), publisher, held).empty());
    closeHandle(held);
    // Thumbprints are compared as hex digits whatever their spelling; anything else pins nothing.
    CHECK_EQ(normalisedThumbprint(L"ab:cd 0F"), L"ABCD0F");
    CHECK_EQ(normalisedThumbprint(L"Mendora"), L"");
}

void testSelfSigned(const std::wstring &signedPath, const std::wstring &tamperedPath) {
    // Signed, and by the expected name, but by a certificate no trusted root vouches for.
    const ExpectedSigner publisher{L"Mendora Software", L"Mendora Labs", {}};
    const std::wstring error = verifyAuthenticode(signedPath, publisher);
    std::printf("INFO   : self-signed program: %ls\n", error.c_str());
    if (error.empty())
        wineLacks("WinVerifyTrust trusts a self-signed certificate that chains to no trusted root");
    else
        CHECK(error.find(L"not valid or not from a trusted issuer") != std::wstring::npos);
    // The signer's name is compared: another publisher's installer is refused.
    const std::wstring other = verifyAuthenticode(signedPath, {L"Another Publisher", L"Mendora Labs", {}});
    std::printf("INFO   : signed by another publisher: %ls\n", other.c_str());
    CHECK(!other.empty());
    if (error.empty())
        CHECK_EQ(other, L"The installer is signed by \"Mendora Software\", not by \"Another Publisher\"");
    // The whole subject is compared: the right name of another organisation is refused too.
    const std::wstring otherOrganisation =
        verifyAuthenticode(signedPath, {L"Mendora Software", L"Someone Else", {}});
    std::printf("INFO   : the publisher's name, another organisation: %ls\n", otherOrganisation.c_str());
    CHECK(!otherOrganisation.empty());
    if (error.empty())
        CHECK_EQ(
            otherOrganisation,
            L"The installer is signed by \"Mendora Software\" of \"Mendora Labs\", not of \"Someone Else\"");
    // Pinned to another certificate's thumbprint: refused whatever the subject.
    const std::wstring pinned = verifyAuthenticode(
        signedPath, {L"Mendora Software", L"Mendora Labs", L"00112233445566778899AABBCCDDEEFF00112233"});
    CHECK(!pinned.empty());
    if (error.empty())
        CHECK_EQ(
            pinned,
            L"The installer is not signed with the certificate 00112233445566778899AABBCCDDEEFF00112233");
    // A signed file changed afterwards no longer matches its signed digest.
    const std::wstring tampered = verifyAuthenticode(tamperedPath, publisher);
    std::printf("INFO   : signed, then changed: %ls\n", tampered.c_str());
    CHECK(!tampered.empty());
}

void testDetachedLaunch(const std::wstring &folder) {
    const std::wstring result = folder + L"\\detached.txt";
    unsigned long pid = 0;
    const std::wstring error =
        startDetached(selfPath(), {L"detached-child", result, L"", L"with space", L"q\"uote\\"}, true, &pid);
    CHECK_EQ(error, L"");
    CHECK(pid != 0);
    HANDLE child = pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
    if (child) {
        CHECK(WaitForSingleObject(child, 30000) == WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(child, &code);
        CHECK(code == 0);
        CloseHandle(child);
    } else if (pid) {
        // It may have ended already: its result file says it ran.
        std::printf("INFO   : the detached child had ended before it could be opened\n");
    }
    CHECK_EQ(readText(result), L"show=" + std::to_wstring(SW_SHOWMINNOACTIVE) + L"||with space|q\"uote\\");
    CHECK(!startDetached(folder + L"\\missing.exe", {}, true).empty());
    // A bare name is not looked up on the search path: only the program named is started.
    const std::wstring bare = startDetached(L"cmd.exe", {L"/c", L"exit"}, true);
    if (bare.empty())
        wineLacks("CreateProcessW with an application name looks a bare name up on the search path");
    else
        std::printf("INFO   : a bare cmd.exe: %ls\n", bare.c_str());
}

void testCommandInterpreter() {
    const std::wstring system = systemFolder();
    CHECK(!system.empty());
    const std::wstring cmd = commandInterpreter();
    CHECK_EQ(cmd, system + (system.back() == L'\\' ? L"" : L"\\") + L"cmd.exe");
    CHECK(GetFileAttributesW(cmd.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// The installer stays unchangeable from its check until the launcher that runs it has ended: the
// handle that denies writing is inherited by the launcher, which starts in the update's folder.
void testHeldInstaller(const std::wstring &folder) {
    const std::wstring installer = folder + L"\\md_client_update.exe";
    CHECK(writeText(installer, L"MZ the installer"));
    std::wstring error;
    void *held = openDenyingWrites(installer, &error);
    CHECK_EQ(error, L"");
    CHECK(held != nullptr);
    CHECK(!writable(installer));
    CHECK(!DeleteFileW(installer.c_str()));
    CHECK_EQ(readText(installer), L"MZ the installer"); // readers are let in
    CHECK(openDenyingWrites(folder + L"\\missing.exe", &error) == nullptr);
    CHECK(error.find(L"missing.exe") != std::wstring::npos);

    const std::wstring result = folder + L"\\holding.txt";
    unsigned long pid = 0;
    CHECK_EQ(startDetached(selfPath(), {L"holding-child", result}, true, &pid, folder, {held}), L"");
    HANDLE child = pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr;
    CHECK(child != nullptr);
    for (int i = 0; i < 300 && readText(result).empty(); ++i)
        Sleep(100);
    CHECK_EQ(readText(result), folder);
    closeHandle(held); // the client has ended: only the launcher's copy is left
    CHECK(!writable(installer));
    if (child) {
        TerminateProcess(child, 0);
        WaitForSingleObject(child, 30000);
        CloseHandle(child);
    }
    // The system closes an ended process's handles a moment after it ends (Wine's console host,
    // which shares them, a little later).
    bool released = false;
    for (int i = 0; i < 100 && !(released = writable(installer)); ++i)
        Sleep(100);
    CHECK(released);
}

// The launcher's way of naming a path cmd.exe must find: the script switches to UTF-8 first and
// doubles every "%"; run by cmd.exe from the system folder, in the script's own folder.
/// Runs a launcher script by cmd.exe's full path in `folder`, the script naming a file in `target`
/// written as the update's launcher writes it (UTF-8 after "chcp 65001", "%" doubled); whether
/// that file was made.
bool launcherReaches(const std::wstring &folder, const std::wstring &target) {
    CreateDirectoryW(target.c_str(), nullptr);
    std::wstring doubled;
    for (const wchar_t c : target + L"\\ran.txt")
        doubled += c == L'%' ? std::wstring(L"%%") : std::wstring(1, c);
    const std::string script = "@echo off\r\nchcp 65001 >NUL\r\necho ran>\"" + utf8(doubled) + "\"\r\n";
    CHECK(writeBytes(folder + L"\\launch.bat", script));
    unsigned long pid = 0;
    CHECK_EQ(startDetached(commandInterpreter(), {L"/c", L"launch.bat"}, true, &pid, folder), L"");
    HANDLE cmd = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (cmd) {
        WaitForSingleObject(cmd, 30000);
        CloseHandle(cmd);
    }
    const std::wstring made = target + L"\\ran.txt";
    for (int i = 0; i < 50 && GetFileAttributesW(made.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    return GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void testLauncherEncoding(const std::wstring &folder) {
    // A plain name: cmd.exe by its full path runs the script from its own folder.
    CHECK(launcherReaches(folder, folder + L"\\plain"));
    // A "%" doubled is one "%": a variable's name in a folder's name stays a name.
    CHECK(launcherReaches(folder, folder + L"\\50%TEMP%x"));
    const std::wstring odd = folder + L"\\Jos\u00e9 50%TEMP%x";
    const bool ran = launcherReaches(folder, odd);
    if (!ran)
        wineLacks("cmd.exe reads a batch file's lines after \"chcp 65001\" as UTF-8");
    std::printf("INFO   : a UTF-8 launcher naming \"%ls\": %s\n", odd.c_str(), ran ? "found" : "not found");
    DeleteFileW((odd + L"\\ran.txt").c_str());
    // The short form, where the system has one, is plain ASCII: it reaches the same folder in any code page.
    const std::wstring shortForm = shortPath(odd);
    std::printf("INFO   : its short form: \"%ls\"\n", shortForm.c_str());
    CHECK(!shortForm.empty());
    bool ascii = !shortForm.empty();
    for (const wchar_t c : shortForm)
        ascii = ascii && c < 0x80;
    if (ascii) {
        CHECK(launcherReaches(folder, shortForm));
        CHECK(GetFileAttributesW((odd + L"\\ran.txt").c_str()) != INVALID_FILE_ATTRIBUTES);
    } else {
        wineLacks("GetShortPathNameW gives a plain ASCII short name for a folder named with an accent");
    }
    CHECK(shortPath(folder + L"\\missing folder").empty());
}
// "Open User Manual" and the support links ask first whether anything opens the file or address:
// a type nothing opens answers empty, so the client says so instead of showing the app picker.
void testAssociations() {
    // A type and a scheme of the test's own, registered as an installer does (in the classes root:
    // Wine does not show a user's own classes there at once).
    const std::wstring command = L"\"C:\\Viewer\\view.exe\" \"%1\"";
    const auto registered = [](const wchar_t *key, const std::wstring &value) {
        return RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, value.c_str(),
                               DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    };
    CHECK(registered(L".mendoratest", L"Mendora.TestDocument"));
    CHECK(registered(L"Mendora.TestDocument\\shell\\open\\command", command));
    CHECK(registered(L"mendora-test\\shell\\open\\command", command));
    CHECK_EQ(associatedCommand(L".mendoratest"), command);
    CHECK_EQ(associatedCommand(L"mendora-test"), command);
    CHECK(associatedCommand(L".mendora-no-such-type").empty());
    CHECK(associatedCommand(L"mendora-no-such-scheme").empty());
    CHECK(associatedCommand(L"").empty());
}
} // namespace

int main() {
    const std::vector<std::wstring> args = arguments();
    if (args.size() == 4 && args[1] == L"second-copy")
        return secondCopy(args[2], args[3]);
    if (args.size() == 3 && args[1] == L"holding-child")
        return holdingChild(args[2]);
    if (args.size() >= 3 && args[1] == L"detached-child")
        return detachedChild(args[2], std::vector<std::wstring>(args.begin() + 3, args.end()));

    const std::wstring folder = tempFolder();
    testArgumentQuoting();
    testSingleInstance();
    testShortcut(folder);
    testSignature(folder);
    if (args.size() == 3)
        testSelfSigned(args[1], args[2]);
    else
        std::printf("INFO   : no self-signed program given: its check is left out\n");
    testDetachedLaunch(folder);
    testCommandInterpreter();
    testHeldInstaller(folder);
    testLauncherEncoding(folder);
    testAssociations();
    std::printf("Totals: %d checks, %d failed\n", checks, failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
