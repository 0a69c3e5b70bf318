// Sign-in: PIN checks run on worker threads, capped in total and per client address, so a flood of
// wrong sign-ins can neither hold up a real one nor fill the memory; wrong PINs lock a name for a
// while, remembered in a table that is pruned and bounded.

#include "PagingServer.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace mendora::server {

namespace {
constexpr int kMaxSignInText = 64; // no name or PIN is longer; refused before any hashing
constexpr int kLoginFailuresAllowed = 5;
constexpr qint64 kLoginFailureWindowMs = 5 * 60 * 1000;
constexpr qint64 kLoginLockMs = 60 * 1000;
constexpr int kBusyRetrySeconds = 1; // a PIN check takes a fraction of a second

QString addressKey(const QHostAddress &address) {
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4); // the same client, whichever socket family
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

int secondsUntil(qint64 when, qint64 now) {
    return int(std::max<qint64>(1, (when - now + 999) / 1000));
}
} // namespace

void PagingServer::addSignInRoutes() {
    route("POST", "/users/login", Access::Open, [this](Request &req) {
        const Json body = parseObject(req.body);
        const QString username = reqString(body, "username").trimmed();
        const QString pin = reqString(body, "pin");
        (void)optString(body, "display_name"); // sent by the client; the stored name is authoritative
        if (username.isEmpty() || pin.isEmpty())
            throw HttpError(400, QStringLiteral("\"username\" and \"pin\" must not be empty"));
        if (username.size() > kMaxSignInText || pin.size() > kMaxSignInText)
            throw HttpError(
                400,
                QStringLiteral("\"username\" and \"pin\" hold at most %1 characters").arg(kMaxSignInText));

        const qint64 t = now();
        if (const auto it = m_loginFailures.constFind(username.toLower());
            it != m_loginFailures.cend() && it->lockedUntil > t)
            return Reply{429,
                         Json{{"detail", str(QStringLiteral("Too many wrong PINs; try again in %1 s")
                                                 .arg(secondsUntil(it->lockedUntil, t)))}},
                         false, secondsUntil(it->lockedUntil, t)};
        // Past the caps a sign-in is turned away at once rather than queued behind the others.
        const QString address = addressKey(req.raw->remoteAddress());
        if (m_pinChecksByAddress.value(address) >= m_options.maxPinChecksPerAddress)
            return Reply{429, Json{{"detail", "Too many sign-ins at once from this computer; try again"}},
                         false, kBusyRetrySeconds};
        if (m_pinChecksInFlight >= m_options.maxPinChecks)
            return Reply{429, Json{{"detail", "The server is busy with other sign-ins; try again"}}, false,
                         kBusyRetrySeconds};

        // An unknown name costs the same hashing as a known one, so timing does not tell them apart.
        const auto user = m_store->userByName(username);
        const PinHash stored =
            user ? user->pin
                 : PinHash{QByteArray("mendora-unknown-user"), QByteArray(32, '\0'), m_options.pinIterations};
        const bool known = user.has_value();
        QPointer<QTcpSocket> socket(req.socket);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        ++m_pinChecksInFlight;
        ++m_pinChecksByAddress[address];
        m_pinPool->start([this, socket, username, pin, stored, known, address, started] {
            if (m_options.beforePinCheck)
                m_options.beforePinCheck(username);
            const bool matched = verifyPin(pin, stored);
            QMetaObject::invokeMethod(
                this,
                [this, socket, username, known, matched, address, started] {
                    finishLogin(socket, username, known, matched, address, started);
                },
                Qt::QueuedConnection);
        });
        return Reply::later();
    });
}

void PagingServer::finishLogin(QPointer<QTcpSocket> socket, const QString &username, bool known,
                               bool pinMatched, const QString &address, qint64 startedMs) {
    --m_pinChecksInFlight;
    if (--m_pinChecksByAddress[address] <= 0)
        m_pinChecksByAddress.remove(address);
    Reply reply;
    try {
        const QString key = username.toLower();
        const qint64 t = now();
        const auto user = known && pinMatched ? m_store->userByName(username) : std::nullopt;
        if (const qint64 lockedUntil = m_loginFailures.value(key).lockedUntil; lockedUntil > t) {
            // Attempts queued before the lock began count for nothing, right or wrong.
            reply = Reply{429, Json{{"detail", "Too many wrong PINs; try again later"}}, false,
                          secondsUntil(lockedUntil, t)};
        } else if (!user) {
            if (known) // nobody can be locked out of a name that does not exist
                noteLoginFailure(key, t);
            reply = Reply{401, Json{{"detail", "Wrong name or PIN"}}};
        } else {
            m_loginFailures.remove(key);
            const QString token = randomToken(32);
            m_store->addSession(tokenDigest(token), user->id, t, t + m_options.sessionLifetime.count());
            qCInfo(lcServer).noquote() << "sign-in of" << user->username << "session" << redacted(token);
            reply = Reply{200, Json{{"id", user->id},
                                    {"username", str(user->username)},
                                    {"display_name", str(user->displayName)},
                                    {"is_admin", user->isAdmin},
                                    {"token", str(token)}}};
        }
    } catch (const std::exception &e) {
        qCWarning(lcServer) << "internal error:" << e.what();
        reply = Reply{500, Json{{"detail", "Internal server error"}}};
    }
    finishDeferred(socket, "POST", QStringLiteral("/users/login"), startedMs, reply);
}

void PagingServer::noteLoginFailure(const QString &key, qint64 t) {
    auto over = [t](const LoginFailures &f) {
        return t - f.since > kLoginFailureWindowMs && f.lockedUntil <= t;
    };
    m_loginFailures.removeIf([&](auto entry) { return over(entry.value()); });
    if (!m_loginFailures.contains(key) &&
        m_loginFailures.size() >= std::max(1, m_options.maxLoginFailureEntries)) {
        // Full: the entry that matters least goes, the oldest unlocked one, or else the lock ending first.
        auto rank = [t](const LoginFailures &f) {
            return f.lockedUntil > t ? std::pair{1, f.lockedUntil} : std::pair{0, f.since};
        };
        auto victim = m_loginFailures.begin();
        for (auto it = m_loginFailures.begin(); it != m_loginFailures.end(); ++it)
            if (rank(*it) < rank(*victim))
                victim = it;
        m_loginFailures.erase(victim);
    }
    LoginFailures &failures = m_loginFailures[key];
    if (t - failures.since > kLoginFailureWindowMs)
        failures = LoginFailures{0, t, 0};
    if (++failures.count >= kLoginFailuresAllowed)
        failures.lockedUntil = t + kLoginLockMs;
}

} // namespace mendora::server
