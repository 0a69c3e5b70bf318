#include "session/SignInController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "session/SignInExchange.h"
#include "ui/QmlTimeContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

SignInController::SignInController(QObject *parent) : QObject(parent) {}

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
    int preUser = -1;
    int preRoom = -1;
    bool failed = false;
    try {
        // Both requests are on their way before either answer is awaited.
        const PagingApi api(m_serverUrl, time().timings);
        QCoro::Task<HttpResponse> usersTask = api.users(time().timings.signInDeadline);
        QCoro::Task<HttpResponse> roomsTask = api.rooms();
        const HttpResponse usersAnswer = co_await std::move(usersTask);
        const HttpResponse roomsAnswer = co_await std::move(roomsTask);
        if (!usersAnswer.answered() || !roomsAnswer.answered())
            throw WireError("no answer");
        if (usersAnswer.status == 200)
            for (const StaffMember &member : StaffMember::listFromJson(parseJsonBody(usersAnswer.body)))
                if (!member.username.isEmpty())
                    users << member;
        if (roomsAnswer.status == 200)
            rooms = Room::listFromJson(parseJsonBody(roomsAnswer.body));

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
    if (failed) {
        setState(false, m_signingIn, QStringLiteral("Cannot reach server."));
        co_return;
    }
    m_users = users;
    m_rooms = rooms;
    m_selectedUser = preUser;
    m_selectedRoom = preRoom;
    Q_EMIT listsChanged();
    Q_EMIT selectionChanged();
    setState(false, m_signingIn, m_error);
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
    if (m_selectedRoom < 0) {
        setState(m_loading, false, QStringLiteral("Select the room you are in."));
        co_return;
    }
    const StaffMember user = m_users.at(m_selectedUser);
    const Room room = m_rooms.at(m_selectedRoom);
    const QString serverUrl = m_serverUrl;
    setState(m_loading, true, QString());

    // Named, not temporaries: GCC 12 miscompiles braced temporaries handed to a coroutine by value.
    PagingApi api(serverUrl, time().timings);
    std::optional<SignInExchange::PcRoom> pcRoom = SignInExchange::PcRoom{room.id, room.name};
    const SignInExchange::Outcome outcome =
        co_await SignInExchange::signIn(std::move(api), user.username, pin, user.displayName,
                                        std::move(pcRoom), time().timings.signInDeadline);
    if (!self)
        co_return;
    if (outcome.signedIn())
        Q_EMIT signedIn(serverUrl); // signingIn stays on: the screen is being replaced
    else
        setState(m_loading, false, outcome.failure);
}
