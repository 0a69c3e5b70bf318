#pragma once

// Windows only, and free of Qt: the Authenticode check of a file, as the system makes it.
#include <string>

namespace mendora::win {

/// Empty when the file's signature is valid, chains to a root the system trusts (revocation as the
/// system's policy says) and its signer's common name is publisher; otherwise why not.
std::wstring verifyAuthenticode(const std::wstring &path, const std::wstring &publisher);

} // namespace mendora::win
