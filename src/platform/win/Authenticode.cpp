/*
 * Asks Windows whether a file's signature is valid and then checks that the signer is the expected
 * one. verifyAuthenticode runs WinVerifyTrust first and reads the signer's certificate from the
 * state that call leaves open. That certificate is compared by digest when a thumbprint was given,
 * otherwise by common name and organisation. The state is closed last, since the certificate lives
 * inside it. An empty result means accepted.
 */
#include "Authenticode.h"

// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwctype>
#include <vector>
// clang-format on

namespace mendora::win {

namespace {
// The certificate is borrowed from the provider's state: callers must not free it, nor use it
// after the closing WinVerifyTrust call.
PCCERT_CONTEXT signerCertificate(HANDLE state) {
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain)
        return nullptr;
    // Element 0 is the signer's own certificate; the later ones lead up to the root.
    return signer->pasCertChain[0].pCert;
}

std::wstring subjectPart(PCCERT_CONTEXT cert, const char *partOid) {
    std::string oidText(partOid);
    const DWORD size = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oidText.data(), nullptr, 0);
    // The size counts the terminating null, so 1 means the subject lacks this part. A four-letter
    // name gives 5, and the resize below drops the null again.
    if (size <= 1)
        return {};
    std::wstring name(size, L'\0');
    CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, oidText.data(), name.data(), size);
    name.resize(size - 1);
    return name;
}

std::wstring hexDigest(PCCERT_CONTEXT cert, const wchar_t *algorithm) {
    BYTE digest[64];
    DWORD size = sizeof digest;
    if (!CryptHashCertificate2(algorithm, 0, nullptr, cert->pbCertEncoded, cert->cbCertEncoded, digest,
                               &size))
        return {};
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring out;
    for (DWORD i = 0; i < size; ++i) {
        // High half first: byte 0xA7 becomes "A7". Upper case matches what normalisedThumbprint
        // produces, so the two compare directly.
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::wstring statusHex(LONG status) {
    wchar_t hex[16];
    swprintf(hex, 16, L"%08lX", static_cast<unsigned long>(status));
    return hex;
}
} // namespace

std::wstring normalisedThumbprint(const std::wstring &text) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L' ' || c == L':' || c == L'\t')
            continue;
        // One foreign character rejects the whole text; skipping it could turn a mistyped
        // thumbprint into a different one.
        if (!std::iswxdigit(c) || c > 0x7f)
            return {};
        out += static_cast<wchar_t>(std::towupper(c));
    }
    return out;
}

std::wstring verifyAuthenticode(const std::wstring &path, const ExpectedSigner &expected, void *file) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = static_cast<HANDLE>(file);

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE; // the system's policy decides on revocation
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // Keeps the provider's state open after the call, which is why no branch below returns before
    // the closing call.
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::wstring error;
    if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN ||
        status == TRUST_E_PROVIDER_UNKNOWN) {
        error = L"The installer is not signed";
    } else if (status != ERROR_SUCCESS) {
        error = L"The installer's signature is not valid or not from a trusted issuer (0x" +
                statusHex(status) + L")";
    } else if (PCCERT_CONTEXT cert = signerCertificate(data.hWVTStateData); !cert) {
        error = L"The installer's signer cannot be read";
    } else if (const std::wstring wanted = normalisedThumbprint(expected.thumbprint);
               !expected.thumbprint.empty()) {
        // 64 hex digits are the 32 bytes of a SHA-256 digest. Any other length is compared with
        // the 40 digits of SHA-1, so a truncated thumbprint cannot match.
        const std::wstring actual = hexDigest(cert, wanted.size() == 64 ? L"SHA256" : L"SHA1");
        // A given but malformed thumbprint normalises to empty and is refused here, rather than
        // falling back to the subject names.
        if (wanted.empty() || actual != wanted)
            error = L"The installer is not signed with the certificate " + expected.thumbprint;
    } else {
        const std::wstring name = subjectPart(cert, szOID_COMMON_NAME);
        const std::wstring organisation = subjectPart(cert, szOID_ORGANIZATION_NAME);
        if (name != expected.commonName)
            error = L"The installer is signed by \"" + name + L"\", not by \"" + expected.commonName + L"\"";
        else if (organisation != expected.organisation)
            error = L"The installer is signed by \"" + name + L"\" of \"" + organisation + L"\", not of \"" +
                    expected.organisation + L"\"";
    }
    // Frees the state, and the certificate with it; `error` holds its own copies of the names by
    // now.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return error;
}

} // namespace mendora::win
