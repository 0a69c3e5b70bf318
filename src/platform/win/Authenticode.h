#pragma once

// Windows only, and free of Qt: the Authenticode check of a file, as the system makes it.
#include <string>

namespace mendora::win {

/// Who must have signed: the signer certificate's subject (common name and organisation, both
/// compared whole), or, when thumbprint is set, exactly that certificate (SHA-1 or SHA-256 of it,
/// in hex; case, blanks and colons do not matter) whatever its subject.
struct ExpectedSigner {
    std::wstring commonName;
    std::wstring organisation;
    std::wstring thumbprint;
};

/// Empty when the file's signature is valid, chains to a root the system trusts (revocation as the
/// system's policy says) and its signer is the expected one; otherwise why not. file: an open
/// handle to the same file (null: the path is opened), so the bytes checked are the handle's.
std::wstring verifyAuthenticode(const std::wstring &path, const ExpectedSigner &expected,
                                void *file = nullptr);

/// A thumbprint as compared: upper-case hex digits only; empty if anything else was in it.
std::wstring normalisedThumbprint(const std::wstring &text);

} // namespace mendora::win
