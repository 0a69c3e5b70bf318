#pragma once

#include "net/WireReaders.h"

#include <QList>

/// @brief One member of staff as the server's staff list ("/users/list") gives them: read once here
/// for sign-in and for the chat alike.
struct StaffMember {
    qint64 id = 0;       // 0 when the list gives none
    QString username;    // the login name: "user_name", else "username"; "" when neither
    QString displayName; // "display_name", else the login name, else "Staff"

    /// Throws WireError when a known key holds a wrong JSON type.
    static StaffMember fromJson(const Json &json);
    /// Every entry of the staff list, in the server's order; throws WireError as above, or when the
    /// answer is not a list.
    static QList<StaffMember> listFromJson(const Json &json);
    /// What a list shows: the display name, or the user name when that is empty.
    [[nodiscard]] QString shownName() const { return displayName.isEmpty() ? username : displayName; }
    /// What is wrong with a new PIN typed twice, "" when nothing: "A PIN is 4 to 12 digits." (the
    /// server's rule) or "The two PINs differ."; an empty pair is fine when the PIN is kept (not required).
    [[nodiscard]] static QString pinProblem(const QString &pin, const QString &again, bool required);
    friend bool operator==(const StaffMember &, const StaffMember &) = default;
};
