/*
 * Copies the stored user and room out of the preferences once, at construction; an id that is not
 * stored reads as -1.
 */
#include "SessionInfo.h"

#include "SignInController.h"
#include "services/Preferences.h"

SessionInfo::SessionInfo(QObject *parent) : QObject(parent) {
    const Preferences &prefs = Preferences::instance();
    m_username = prefs.getString(PrefKeys::username);
    m_displayName = prefs.getString(PrefKeys::displayName);
    m_userId = prefs.getInt(PrefKeys::userId, -1);
    m_roomId = prefs.getInt(PrefKeys::roomId, -1);
    m_roomName = prefs.getString(PrefKeys::roomName);
}
