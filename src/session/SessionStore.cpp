/*
 * Changes the stored session through the shared Preferences and SecretStore and keeps no state of
 * its own. Each change to the preferences is followed by a sync, and sign-out removes the token
 * only after that.
 */
#include "session/SessionStore.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "session/ServerAddress.h"

#include <QUuid>

namespace SessionStore {

QString loadOrCreateDeviceId() {
    Preferences &prefs = Preferences::instance();
    QString id = prefs.getString(PrefKeys::deviceId);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces); // version 4, lower case
        prefs.setString(PrefKeys::deviceId, id);
        prefs.sync(); // stored before it is used
    }
    return id;
}

QString switchServerAddress(const QString &typed, const QString &current) {
    const QString address = lowerCaseScheme(typed.trimmed());
    // A blank text is already empty here, so the caller tests one value for both "nothing typed"
    // and "same server".
    return address == current ? QString() : address;
}

void storeServerAddress(const QString &address) {
    Preferences::instance().setString(PrefKeys::serverUrl, address);
    Preferences::instance().sync();
}

QCoro::Task<> signOut() {
    Preferences &prefs = Preferences::instance();
    // The device id and the server address are not in this list, so both outlive a sign-out.
    for (const QString &key : {PrefKeys::username, PrefKeys::displayName, PrefKeys::userId, PrefKeys::isAdmin,
                               PrefKeys::roomId, PrefKeys::roomName})
        prefs.remove(key);
    prefs.sync();
    co_await SecretStore::instance().remove(PrefKeys::sessionToken);
}

} // namespace SessionStore
