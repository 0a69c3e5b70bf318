/*
 * Writes a shell shortcut that carries an application id, and reads that id back from an existing
 * one. Both functions open a COM scope, create a link object and query that same object for its
 * property store and its file interface. Order matters: writing commits the properties before
 * saving the file, and reading loads the file before asking for the properties. Creating reports
 * the failed step as text, while reading gives an empty string for any failure.
 */
#include "NativeWin.h"

#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

namespace mendora::win {

namespace {
/// COM for this thread while it lives; a thread that already has it (Qt's interface thread) keeps
/// its own apartment.
class ComScope {
  public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Every successful CoInitializeEx, including S_FALSE for a thread already initialised,
        // needs one matching CoUninitialize. RPC_E_CHANGED_MODE added no reference, so it must not
        // be balanced.
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    // A copy would uninitialise COM a second time for one initialisation.
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;
    [[nodiscard]] bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }
    [[nodiscard]] HRESULT result() const { return m_result; }

  private:
    HRESULT m_result;
};

// Owns one COM reference and releases it at scope end. Declare it after the ComScope: locals are
// destroyed in reverse order, so the pointer is released while COM is still up.
template <typename T>
struct Released {
    T *p = nullptr;
    ~Released() {
        if (p)
            p->Release();
    }
};

std::wstring failed(const wchar_t *step, HRESULT hr) {
    return std::wstring(step) + L": " + describeError(static_cast<unsigned long>(hr));
}

// Either separator counts: "C:\Menu\App.lnk" gives "C:\Menu", and a bare "App.lnk" gives an empty
// string, for which no folder is created.
std::wstring parentFolder(const std::wstring &path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
} // namespace

std::wstring createShortcut(const std::wstring &linkPath, const std::wstring &target,
                            const std::wstring &appId) {
    ComScope com;
    if (!com.usable())
        return failed(L"COM could not be initialised", com.result());
    const std::wstring folder = parentFolder(linkPath);
    if (!folder.empty()) {
        // Creates missing intermediate folders too. It returns a Win32 error code rather than an
        // HRESULT, and a folder that already exists counts as success.
        const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
            return L"Cannot create the folder " + folder + L": " +
                   describeError(static_cast<unsigned long>(made));
    }

    Released<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void **>(&link.p));
    if (FAILED(hr))
        return failed(L"No shell link object", hr);
    if (FAILED(hr = link.p->SetPath(target.c_str())))
        return failed(L"The shortcut's target was refused", hr);

    // The id goes in the link's property store; the toast platform matches it to the notifier's.
    Released<IPropertyStore> store;
    if (FAILED(hr = link.p->QueryInterface(IID_IPropertyStore, reinterpret_cast<void **>(&store.p))))
        return failed(L"The shortcut has no property store", hr);
    PROPVARIANT value;
    if (FAILED(hr = InitPropVariantFromString(appId.c_str(), &value)))
        return failed(L"The application id could not be stored", hr);
    hr = store.p->SetValue(PKEY_AppUserModel_ID, value);
    // The variant owns a copy of the string, so it is cleared before the result is checked and the
    // error return does not leak it.
    PropVariantClear(&value);
    if (FAILED(hr))
        return failed(L"The application id was refused", hr);
    // The id has to be committed to the link object first, or the save below would write a file
    // without it.
    if (FAILED(hr = store.p->Commit()))
        return failed(L"The shortcut's properties were not committed", hr);

    Released<IPersistFile> file;
    if (FAILED(hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file.p))))
        return failed(L"The shortcut cannot be saved", hr);
    if (FAILED(hr = file.p->Save(linkPath.c_str(), TRUE)))
        return failed(L"The shortcut was not saved", hr);
    return {};
}

std::wstring shortcutAppId(const std::wstring &linkPath) {
    ComScope com;
    if (!com.usable())
        return {};
    Released<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link.p))))
        return {};
    Released<IPersistFile> file;
    if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file.p))) ||
        FAILED(file.p->Load(linkPath.c_str(), STGM_READ)))
        return {};
    Released<IPropertyStore> store;
    if (FAILED(link.p->QueryInterface(IID_IPropertyStore, reinterpret_cast<void **>(&store.p))))
        return {};
    PROPVARIANT value;
    // Makes the variant empty, so clearing it below is valid even when GetValue fails.
    PropVariantInit(&value);
    std::wstring id;
    // A link without the id can still succeed here with an empty variant, so the type is checked
    // before the string is read.
    if (SUCCEEDED(store.p->GetValue(PKEY_AppUserModel_ID, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        id = value.pwszVal;
    PropVariantClear(&value);
    return id;
}

} // namespace mendora::win
