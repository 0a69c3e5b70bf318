#include "Authenticode.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace mendora::win {

namespace {
std::wstring signerCommonName(HANDLE state) {
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return {};
    PCCERT_CONTEXT cert = signer->pasCertChain[0].pCert;
    char oid[] = szOID_COMMON_NAME;
    const DWORD size = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring name(size, L'\0');
    CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), size);
    name.resize(size - 1);
    return name;
}
} // namespace

std::wstring verifyAuthenticode(const std::wstring &path, const std::wstring &publisher) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE; // the system's policy decides on revocation
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::wstring error;
    if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN ||
        status == TRUST_E_PROVIDER_UNKNOWN) {
        error = L"The installer is not signed";
    } else if (status != ERROR_SUCCESS) {
        error = L"The installer's signature is not valid or not from a trusted issuer (0x" +
                [status] {
                    wchar_t hex[16];
                    swprintf(hex, 16, L"%08lX", static_cast<unsigned long>(status));
                    return std::wstring(hex);
                }() +
                L")";
    } else {
        const std::wstring signer = signerCommonName(data.hWVTStateData);
        if (signer != publisher)
            error = L"The installer is signed by \"" + signer + L"\", not by \"" + publisher + L"\"";
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return error;
}

} // namespace mendora::win
