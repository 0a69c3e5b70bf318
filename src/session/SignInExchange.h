#pragma once

#include "net/PagingApi.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/// @brief The one sign-in of the client, used by the sign-in screen and by the chat's own sign-in:
/// name and PIN exchanged for a session, and the signed-in user and the session stored.
namespace SignInExchange {

/// The room this PC stands in, stored with the sign-in on the sign-in screen; none (id -1) in a
/// practice that has no rooms yet.
struct PcRoom {
    qint64 id = -1;
    QString name;
};

/// What a sign-in came to: the signed-in user, or the failure to show.
struct Outcome {
    QString failure; // "" when signed in
    qint64 userId = -1;
    QString username;
    QString displayName;
    bool isAdmin = false;
    /// The server's certificate was refused: the PIN never left this PC.
    std::optional<CertificateRefusal> refusal;
    [[nodiscard]] bool signedIn() const { return failure.isEmpty(); }
};

/// POST /users/login with the trimmed PIN. On success stores, each write done before the next, the
/// user name, display name, user id and administrator flag of the answer (the given user name where it names
/// none), the room when one is given, and the session token in the keychain. An answer without a user id of
/// at least 1 or without a token signs nobody in: nothing would be answered without a session. Failures:
/// "Cannot reach server." (or, for a refused certificate or an HTTPS-only server, the answer's own
/// error), "Wrong PIN.", "Sign-in failed ({status}).", "Server returned an invalid user.",
/// "Server returned an invalid session.".
QCoro::Task<Outcome> signIn(PagingApi api, QString username, QString pin, QString displayName,
                            std::optional<PcRoom> room, std::chrono::milliseconds deadline);

} // namespace SignInExchange
