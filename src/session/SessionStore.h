#pragma once

#include <QCoroTask>
#include <QString>

/// @brief What this PC remembers of its signed-in session: the device id, the server's address and
/// the signed-in user, and how they are changed from the dashboard.
namespace SessionStore {

/// The device id, created (a version-4 UUID) and stored the first time it is needed.
QString loadOrCreateDeviceId();

/// The Switch Server dialog's text as an address to store: trimmed, its scheme in lower case. Empty
/// when there is nothing to switch to (blank, or the address in use).
QString switchServerAddress(const QString &typed, const QString &current);
/// Stores the address the next start connects to.
void storeServerAddress(const QString &address);

/// Forgets the signed-in user and their room, and removes the session token from the keychain.
QCoro::Task<> signOut();

} // namespace SessionStore
