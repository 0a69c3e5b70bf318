#include "session/SignInExchange.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"

namespace SignInExchange {

QCoro::Task<Outcome> signIn(PagingApi api, QString username, QString pin, QString displayName,
                            std::optional<PcRoom> room, std::chrono::milliseconds deadline) {
    Outcome outcome;
    QString token;
    try {
        const HttpResponse answer = co_await api.login(username, pin.trimmed(), displayName, deadline);
        if (!answer.answered()) {
            // A refused certificate (the PIN never left) or an HTTPS-only server says so itself.
            outcome.failure = answer.refusal || !answer.httpsUrl.isEmpty()
                                  ? answer.error
                                  : QStringLiteral("Cannot reach server.");
            outcome.refusal = answer.refusal;
            co_return outcome;
        }
        if (answer.status == 401) {
            outcome.failure = QStringLiteral("Wrong PIN.");
            co_return outcome;
        }
        if (answer.status != 200) {
            outcome.failure = QStringLiteral("Sign-in failed (%1).").arg(answer.status);
            co_return outcome;
        }
        const Json json = parseJsonBody(answer.body);
        Strict::object(json, "the sign-in answer");
        outcome.userId = Strict::optionalInt(json, "id").value_or(-1);
        outcome.username = Strict::optionalText(json, "username").value_or(username);
        outcome.displayName = Strict::optionalText(json, "display_name").value_or(outcome.username);
        outcome.isAdmin = Strict::optionalBool(json, "is_admin").value_or(false);
        token = Strict::optionalText(json, "token").value_or(QString());
    } catch (const WireError &) {
        outcome.failure = QStringLiteral("Cannot reach server.");
        co_return outcome;
    }
    if (outcome.userId < 1) {
        outcome.failure = QStringLiteral("Server returned an invalid user.");
        co_return outcome;
    }
    if (token.isEmpty()) {
        outcome.failure = QStringLiteral("Server returned an invalid session.");
        co_return outcome;
    }
    Preferences &prefs = Preferences::instance();
    prefs.setString(PrefKeys::username, outcome.username);
    prefs.setString(PrefKeys::displayName, outcome.displayName);
    prefs.setInt(PrefKeys::userId, outcome.userId);
    prefs.setBool(PrefKeys::isAdmin, outcome.isAdmin);
    if (room && room->id >= 1) {
        prefs.setInt(PrefKeys::roomId, room->id);
        prefs.setString(PrefKeys::roomName, room->name);
    } else if (room) { // a practice without rooms: no room of another sign-in stays behind
        prefs.remove(PrefKeys::roomId);
        prefs.remove(PrefKeys::roomName);
    }
    prefs.sync();
    co_await SecretStore::instance().write(PrefKeys::sessionToken, token);
    co_return outcome;
}

} // namespace SignInExchange
