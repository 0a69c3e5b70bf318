/*
 * Turns the server's staff list into name pairs, accepting the user name under either of two keys.
 */
#include "session/SignInUser.h"

SignInUser SignInUser::fromJson(const Json &json) {
    Strict::object(json, "a staff entry");
    const auto userName = Strict::optionalText(json, "user_name");
    const auto plainUsername = Strict::optionalText(json, "username");
    const auto displayName = Strict::optionalText(json, "display_name");
    Strict::optionalInt(json, "id"); // checked, not kept
    SignInUser user;
    // "user_name" wins over "username". An entry with neither gets an empty username and the
    // display name "Staff".
    user.username = userName.value_or(plainUsername.value_or(QString()));
    user.displayName =
        displayName.value_or(userName.value_or(plainUsername.value_or(QStringLiteral("Staff"))));
    return user;
}

QList<SignInUser> SignInUser::listFromJson(const Json &json) {
    QList<SignInUser> users;
    // A wrongly typed entry throws out of the loop, so no partial list is returned.
    for (const Json &element : Strict::list(json, "the staff list")) {
        SignInUser user = fromJson(element);
        if (!user.username.isEmpty())
            users << user;
    }
    return users;
}
