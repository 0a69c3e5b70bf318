#include "session/SignInController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "domain/StaffMember.h"
#include "session/SignInExchange.h"
#include "ui/QmlTimeContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

SignInController::SignInController(QObject *parent) : QObject(parent) {}

// A time source set from C++ wins; otherwise the context is looked up for this object on each
// call.
const TimeContext &SignInController::time() const {
    return m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
}

void SignInController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

QVariantList SignInController::users() const {
    QVariantList out;
    for (const StaffMember &u : m_users)
        out << QVariantMap{{QStringLiteral("username"), u.username},
                           {QStringLiteral("label"), u.shownName()}};
    return out;
}

QVariantList SignInController::rooms() const {
    QVariantList out;
    for (const Room &r : m_rooms)
        out << QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("label"), r.name}};
    return out;
}

// -1 is accepted and clears the choice: with 3 users, -1 to 2 pass and 3 is ignored. Nothing
// changes during a sign-in, so the form keeps showing what was sent. Choosing the same entry again
// is not filtered out, because it still has to clear the error.
void SignInController::selectUser(int index) {
    if (m_signingIn || index < -1 || index >= m_users.size())
        return;
    m_selectedUser = index;
    Q_EMIT selectionChanged();
    setState(m_loading, m_signingIn, QString());
}

void SignInController::selectRoom(int index) {
    if (m_signingIn || index < -1 || index >= m_rooms.size())
        return;
    m_selectedRoom = index;
    Q_EMIT selectionChanged();
    setState(m_loading, m_signingIn, QString());
}

void SignInController::setPin(const QString &pin) {
    if (pin == m_pin)
        return;
    m_pin = pin;
    Q_EMIT pinChanged();
}

// Takes all three values together so that one transition gives one stateChanged(). Callers pass
// the current member for a flag they do not mean to change.
void SignInController::setState(bool loading, bool signingIn, const QString &error) {
    if (loading == m_loading && signingIn == m_signingIn && error == m_error)
        return;
    m_loading = loading;
    m_signingIn = signingIn;
    m_error = error;
    Q_EMIT stateChanged();
}

void SignInController::start() {
    spawn(load());
}

// m_loading starts as true, so a sign-in is also ignored until the first load() has ended.
void SignInController::signIn() {
    if (!m_signingIn && !m_loading)
        spawn(_signIn());
}

void SignInController::exitApp() {
    QCoreApplication::exit(0);
}

QCoro::Task<> SignInController::load() {
    QPointer<SignInController> self(this);
    setState(true, m_signingIn, QString());

    QList<StaffMember> users;
    QList<Room> rooms;
    bool needsSetup = false;
    int preUser = -1;
    int preRoom = -1;
    bool failed = false;
    QString unreachable;
    std::optional<CertificateRefusal> refusal;
    try {
        // The requests are all on their way before any answer is awaited.
        const PagingApi api(m_serverUrl, time().timings);
        QCoro::Task<HttpResponse> usersTask = api.users(time().timings.signInDeadline);
        QCoro::Task<HttpResponse> roomsTask = api.rooms();
        QCoro::Task<HttpResponse> setupTask = api.setupState(time().timings.signInDeadline);
        const HttpResponse usersAnswer = co_await std::move(usersTask);
        const HttpResponse roomsAnswer = co_await std::move(roomsTask);
        const HttpResponse setupAnswer = co_await std::move(setupTask);
        if (!usersAnswer.answered() || !roomsAnswer.answered()) {
            // A refused certificate, or a server that answers only over HTTPS, says so itself.
            for (const HttpResponse *answer : {&usersAnswer, &roomsAnswer})
                if (!answer->answered() && unreachable.isEmpty() &&
                    (answer->refusal || !answer->httpsUrl.isEmpty())) {
                    unreachable = answer->error;
                    refusal = answer->refusal;
                }
            throw WireError("no answer");
        }
        if (usersAnswer.status == 200)
            for (const StaffMember &member : StaffMember::listFromJson(parseJsonBody(usersAnswer.body)))
                if (!member.username.isEmpty())
                    users << member;
        if (roomsAnswer.status == 200)
            rooms = Room::listFromJson(parseJsonBody(roomsAnswer.body));
        try { // a server without the setup route never needs it
            if (setupAnswer.status == 200)
                needsSetup =
                    Strict::optionalBool(Strict::object(parseJsonBody(setupAnswer.body), "the setup state"),
                                         "needs_admin")
                        .value_or(false);
        } catch (const WireError &) {
            needsSetup = false;
        }

        const std::optional<QString> storedUser = Preferences::instance().string(PrefKeys::username);
        const qint64 storedRoom = Preferences::instance().getInt(PrefKeys::roomId, -1);
        for (int i = 0; storedUser && i < users.size() && preUser < 0; ++i)
            if (users[i].username == *storedUser)
                preUser = i;
        for (int i = 0; i < rooms.size() && preRoom < 0; ++i)
            if (rooms[i].id == storedRoom)
                preRoom = i;
    } catch (const WireError &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && refusal && ServerTrustPrompt::canAsk(*refusal)) {
        if (co_await m_trust.ask(*refusal, QString())) {
            if (self)
                co_await load(); // trusted now: the lists are asked for again
            co_return;
        }
        if (self)
            setState(false, m_signingIn, ServerTrustPrompt::declinedText(*refusal));
        co_return;
    }
    if (failed) {
        setState(false, m_signingIn,
                 unreachable.isEmpty() ? QStringLiteral("Cannot reach server.") : unreachable);
        co_return;
    }
    m_users = users;
    m_rooms = rooms;
    m_needsSetup = needsSetup;
    m_selectedUser = preUser;
    m_selectedRoom = preRoom;
    Q_EMIT listsChanged();
    Q_EMIT selectionChanged();
    setState(false, m_signingIn, m_error);
}

QString SignInController::pinProblem(const QString &pin, const QString &again) {
    return StaffMember::pinProblem(pin, again, true);
}

void SignInController::setSetupState(bool settingUp, const QString &error) {
    if (settingUp == m_settingUp && error == m_setupError)
        return;
    m_settingUp = settingUp;
    m_setupError = error;
    Q_EMIT setupStateChanged();
}

// Checks the form before anything is sent and shows only the first problem found: setup code, user
// name, then PIN. It is ignored while a setup or sign-in is running.
void SignInController::setUpPractice(const QString &setupCode, const QString &username,
                                     const QString &displayName, const QString &pin,
                                     const QString &pinAgain) {
    if (m_settingUp || m_signingIn)
        return;
    QString problem;
    if (setupCode.trimmed().isEmpty())
        problem = QStringLiteral("Enter the setup code the server printed when it started.");
    else if (username.trimmed().isEmpty())
        problem = QStringLiteral("Enter a user name.");
    else
        problem = pinProblem(pin, pinAgain);
    if (!problem.isEmpty()) {
        setSetupState(false, problem);
        return;
    }
    spawn(_setUpPractice(setupCode.trimmed(), username.trimmed(), displayName.trimmed(), pin));
}

// The texts are taken by value because the coroutine still needs them after the caller's strings
// are gone.
QCoro::Task<> SignInController::_setUpPractice(QString setupCode, QString username, QString displayName,
                                               QString pin) {
    QPointer<SignInController> self(this);
    setSetupState(true, QString());
    // No display name: the user name stands in, as the staff list shows it.
    const QString shown = displayName.isEmpty() ? username : displayName;
    const PagingApi api(m_serverUrl, time().timings);
    const HttpResponse answer =
        co_await api.createFirstAdmin(setupCode, username, shown, pin, time().timings.signInDeadline);
    if (!self)
        co_return;
    // Only 201 (Created) counts as success. Otherwise the text is chosen in order: no answer at
    // all, then an answer without a reason, such as "Setup failed (500).", then the server's own
    // reason.
    if (answer.status != 201) {
        const QString reason = PagingApi::refusalDetail(answer);
        setSetupState(false, !answer.answered() ? QStringLiteral("Cannot reach server.")
                             : reason.isEmpty() ? QStringLiteral("Setup failed (%1).").arg(answer.status)
                                                : reason);
        co_return;
    }
    setSetupState(false, QString());
    Q_EMIT practiceSetUp();
    // The new administrator is on the staff list now: chosen, and signed in with the PIN just set.
    co_await load();
    if (!self)
        co_return;
    // load() preselects only the user stored on this PC, so the new administrator is looked up by
    // the name that was sent.
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users[i].username == username)
            selectUser(i);
    // _signIn() reads the PIN from the member, not from a parameter. If the server has rooms and
    // none is selected, it stops there and asks for one.
    setPin(pin);
    co_await _signIn();
}

QCoro::Task<> SignInController::_signIn() {
    QPointer<SignInController> self(this);
    const QString pin = m_pin.trimmed();
    if (m_selectedUser < 0) {
        setState(m_loading, false, QStringLiteral("Select your name."));
        co_return;
    }
    if (pin.isEmpty()) {
        setState(m_loading, false, QStringLiteral("Enter your PIN."));
        co_return;
    }
    if (m_selectedRoom < 0 && roomRequired()) {
        setState(m_loading, false, QStringLiteral("Select the room you are in."));
        co_return;
    }
    const StaffMember user = m_users.at(m_selectedUser);
    const QString serverUrl = m_serverUrl;
    setState(m_loading, true, QString());

    // Named, not temporaries: GCC 12 miscompiles braced temporaries handed to a coroutine by value.
    PagingApi api(serverUrl, time().timings);
    // A practice without rooms yet: this PC stands in none until Practice Setup adds them.
    std::optional<SignInExchange::PcRoom> pcRoom = SignInExchange::PcRoom{};
    if (m_selectedRoom >= 0)
        pcRoom = SignInExchange::PcRoom{m_rooms.at(m_selectedRoom).id, m_rooms.at(m_selectedRoom).name};
    const SignInExchange::Outcome outcome =
        co_await SignInExchange::signIn(std::move(api), user.username, pin, user.displayName,
                                        std::move(pcRoom), time().timings.signInDeadline);
    if (!self)
        co_return;
    if (outcome.signedIn()) {
        Q_EMIT signedIn(serverUrl); // signingIn stays on: the screen is being replaced
        co_return;
    }
    // The PIN did not leave this PC: the certificate is put to the user first, and the sign-in is
    // made again only once it is trusted.
    if (outcome.refusal && ServerTrustPrompt::canAsk(*outcome.refusal)) {
        const bool trusted = co_await m_trust.ask(*outcome.refusal, QString());
        if (!self)
            co_return;
        if (trusted) {
            co_await _signIn();
            co_return;
        }
        setState(m_loading, false, ServerTrustPrompt::declinedText(*outcome.refusal));
        co_return;
    }
    setState(m_loading, false, outcome.failure);
}
