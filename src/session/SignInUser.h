#pragma once

#include "net/WireReaders.h"

#include <QList>

/// @brief One member of staff in the sign-in list.
struct SignInUser {
    QString username;
    QString displayName;

    /// Throws WireError when a known key holds a wrong JSON type.
    static SignInUser fromJson(const Json &json);
    /// The staff list; users without a user name are dropped.
    static QList<SignInUser> listFromJson(const Json &json);
    /// What the drop-down shows: the display name, or the user name when that is empty.
    [[nodiscard]] QString shownName() const { return displayName.isEmpty() ? username : displayName; }
};
