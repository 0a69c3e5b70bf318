/*
 * Hands one file to the Windows share dialog, and selects it in Explorer instead when the dialog
 * is not compiled in, no window is given or opening it reports an error. The share path starts an
 * asynchronous lookup of the file, registers a handler for the dialog's data request and then
 * shows the dialog. The handler runs later and fills the data package once the lookup has
 * finished. Its registration is kept in a variable shared by successive shares, so that a new
 * share can take the previous handler off first. Results are strings: empty means success, other
 * text is the reason.
 */
#include "ShareFile.h"

#include <shlobj.h>
#include <windows.h>

// The share dialog is WinRT: it needs the Windows SDK's headers (MSVC, or clang with the SDK).
#if __has_include(<windows.applicationmodel.datatransfer.h>) && __has_include(<wrl/event.h>)
#define MENDORA_SHARE_DIALOG 1
#include <shobjidl_core.h>
#include <windows.applicationmodel.datatransfer.h>
#include <windows.foundation.collections.h>
#include <windows.storage.h>
#include <wrl/client.h>
#include <wrl/event.h>
#include <wrl/implements.h>
#include <wrl/wrappers/corewrappers.h>
#endif

#include <string>

namespace mendora::win {

namespace {
std::wstring describe(HRESULT hr) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call writes the address of a buffer it allocates
    // into this pointer, hence the cast. It stays null when no message is found, which LocalFree
    // accepts.
    wchar_t *text = nullptr;
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring out = size && text ? std::wstring(text, size) : L"error 0x" + std::to_wstring(unsigned(hr));
    LocalFree(text);
    // System messages usually end in a line break, which would split a sentence they are put into.
    while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' '))
        out.pop_back();
    return out;
}
} // namespace

// The calling thread must have COM initialised, which the shell call below requires.
std::wstring showInExplorer(const std::wstring &path) {
    // Null when the shell cannot resolve the path; otherwise the list is owned here and must go
    // back through ILFree.
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
    if (!item)
        return L"the file " + path + L" was not found";
    // With a count of zero, the item itself is what gets selected, and the shell opens its parent
    // folder.
    const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return SUCCEEDED(hr) ? std::wstring() : describe(hr);
}

#ifdef MENDORA_SHARE_DIALOG
namespace {
using namespace Microsoft::WRL;
using namespace Microsoft::WRL::Wrappers;
namespace DataTransfer = ABI::Windows::ApplicationModel::DataTransfer;
namespace Storage = ABI::Windows::Storage;
namespace Foundation = ABI::Windows::Foundation;
namespace Collections = ABI::Windows::Foundation::Collections;

using RequestHandler = Foundation::ITypedEventHandler<DataTransfer::DataTransferManager *,
                                                      DataTransfer::DataRequestedEventArgs *>;
using FileOperation = Foundation::IAsyncOperation<Storage::StorageFile *>;
using FileCompleted = Foundation::IAsyncOperationCompletedHandler<Storage::StorageFile *>;

/// The one file the data package carries, as the iterable of storage items it asks for.
class OneItem : public RuntimeClass<RuntimeClassFlags<WinRtClassicComMix>,
                                    Collections::IIterable<Storage::IStorageItem *>,
                                    Collections::IIterator<Storage::IStorageItem *>> {
  public:
    explicit OneItem(ComPtr<Storage::IStorageItem> item) : m_item(std::move(item)) {}
    // Returns a fresh iterator that starts at the file, so one pass does not use up the item for
    // the next.
    IFACEMETHODIMP First(Collections::IIterator<Storage::IStorageItem *> **first) override {
        auto copy = Make<OneItem>(m_item);
        return copy.CopyTo(first);
    }
    IFACEMETHODIMP get_Current(Storage::IStorageItem **current) override {
        // Reading past the end must give E_BOUNDS, as WinRT iterators promise.
        if (m_done)
            return E_BOUNDS;
        return m_item.CopyTo(current);
    }
    IFACEMETHODIMP get_HasCurrent(boolean *has) override {
        *has = !m_done;
        return S_OK;
    }
    IFACEMETHODIMP MoveNext(boolean *has) override {
        // There is one element, so a move from it lands past the end.
        m_done = true;
        *has = false;
        return S_OK;
    }
    IFACEMETHODIMP GetMany(unsigned capacity, Storage::IStorageItem **items, unsigned *actual) override {
        *actual = 0;
        // Nothing is handed out after the end or into an array without room; a zero capacity
        // leaves the item available for a later call.
        if (m_done || capacity == 0)
            return S_OK;
        m_item.CopyTo(items);
        // Handing the item out also advances the iterator, so the next call reports zero items.
        m_done = true;
        *actual = 1;
        return S_OK;
    }

  private:
    ComPtr<Storage::IStorageItem> m_item;
    bool m_done = false;
};

/// The window's manager keeps one handler: a new share replaces the last one's.
struct Registration {
    ComPtr<DataTransfer::IDataTransferManager> manager;
    // Identifies the handler to the manager; it is needed to remove it again.
    EventRegistrationToken token{};
};
Registration registration;

// Empty means the dialog was asked to open, not that the user shared anything. What goes wrong
// later, such as an unreadable file, is shown in the dialog and does not come back from here.
std::wstring shareDialog(HWND window, const std::wstring &path, const std::wstring &title,
                         const std::wstring &text) {
    ComPtr<IDataTransferManagerInterop> interop;
    HRESULT hr = Foundation::GetActivationFactory(
        HStringReference(RuntimeClass_Windows_ApplicationModel_DataTransfer_DataTransferManager).Get(),
        &interop);
    if (FAILED(hr))
        return describe(hr);
    ComPtr<DataTransfer::IDataTransferManager> manager;
    // A desktop program has no CoreWindow, so the manager is obtained for an explicit window
    // handle through the interop interface.
    hr = interop->GetForWindow(window, IID_PPV_ARGS(&manager));
    if (FAILED(hr))
        return describe(hr);

    // The file is looked up now; the dialog waits for it (through a deferral) when it asks.
    ComPtr<Storage::IStorageFileStatics> files;
    hr = Foundation::GetActivationFactory(HStringReference(RuntimeClass_Windows_Storage_StorageFile).Get(),
                                          &files);
    if (FAILED(hr))
        return describe(hr);
    ComPtr<FileOperation> lookup;
    hr = files->GetFileFromPathAsync(HStringReference(path.c_str()).Get(), &lookup);
    if (FAILED(hr))
        return describe(hr);

    // Without this the earlier handler would stay registered on the window's manager and still
    // answer requests with the previous file.
    if (registration.manager)
        registration.manager->remove_DataRequested(registration.token);
    // The handler runs after this function has returned, so it holds its own copies of the strings
    // and a reference to the lookup.
    auto handler = Callback<RequestHandler>(
        [lookup, title, text](DataTransfer::IDataTransferManager *,
                              DataTransfer::IDataRequestedEventArgs *args) -> HRESULT {
            ComPtr<DataTransfer::IDataRequest> request;
            ComPtr<DataTransfer::IDataPackage> data;
            ComPtr<DataTransfer::IDataPackagePropertySet> properties;
            if (FAILED(args->get_Request(&request)) || FAILED(request->get_Data(&data)) ||
                FAILED(data->get_Properties(&properties)))
                return E_FAIL;
            properties->put_Title(HStringReference(title.c_str()).Get());
            if (!text.empty())
                data->SetText(HStringReference(text.c_str()).Get());
            // The deferral keeps the request open after the handler returns; otherwise the package
            // would count as complete before the file is in it.
            ComPtr<DataTransfer::IDataRequestDeferral> deferral;
            request->GetDeferral(&deferral);
            // A lookup that has already finished calls this handler at once, so it does not matter
            // whether the file or the dialog's request comes first.
            return lookup->put_Completed(
                Callback<FileCompleted>([data, request, deferral](FileOperation *done,
                                                                  AsyncStatus status) -> HRESULT {
                    ComPtr<Storage::IStorageFile> file;
                    ComPtr<Storage::IStorageItem> item;
                    if (status == AsyncStatus::Completed && SUCCEEDED(done->GetResults(&file)) &&
                        SUCCEEDED(file.As(&item))) {
                        auto items = Make<OneItem>(item);
                        data->SetStorageItemsReadOnly(items.Get());
                    } else {
                        request->FailWithDisplayText(HStringReference(L"The report could not be read").Get());
                    }
                    // Both branches reach this, since the dialog waits until the deferral is
                    // completed.
                    deferral->Complete();
                    return S_OK;
                }).Get());
        });
    hr = manager->add_DataRequested(handler.Get(), &registration.token);
    if (FAILED(hr))
        return describe(hr);
    // Stored after the handler was added, so that the next share finds the manager the token
    // belongs to.
    registration.manager = manager;
    hr = interop->ShowShareUIForWindow(window);
    return SUCCEEDED(hr) ? std::wstring() : describe(hr);
}
} // namespace
#endif

std::wstring shareFile(void *window, const std::wstring &path, const std::wstring &title,
                       const std::wstring &text) {
#ifdef MENDORA_SHARE_DIALOG
    // The dialog's own reason is dropped here; if Explorer fails as well, the caller sees
    // Explorer's reason.
    if (window && shareDialog(static_cast<HWND>(window), path, title, text).empty())
        return {};
#else
    (void)window;
    (void)title;
    (void)text;
#endif
    return showInExplorer(path);
}

} // namespace mendora::win
