#include "session/SignInController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Spawn.h"
#include "net/HttpClient.h"
#include "ui/QmlTimeContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

namespace {
HttpRequest getRequest(const QString &url, const Timings &timings) {
    HttpRequest request;
    request.url = QUrl(url);
    request.deadline = timings.signInDeadline;
    return request;
}
} // namespace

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
    for (const SignInUser &u : m_users)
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
    spawn(_load());
}

void SignInController::signIn() {
    if (!m_signingIn && !m_loading)
        spawn(_signIn());
}

void SignInController::exitApp() {
    QCoreApplication::exit(0);
}

QCoro::Task<> SignInController::_load() {
    QPointer<SignInController> self(this);
    setState(true, m_signingIn, QString());

    QList<SignInUser> users;
    QList<Room> rooms;
    int preUser = -1;
    int preRoom = -1;
    bool failed = false;
    try {
        // Both requests are on their way before either answer is awaited.
        HttpRequest usersRequest = getRequest(m_serverUrl + QStringLiteral("/users/list"), time().timings);
        HttpRequest roomsRequest = getRequest(m_serverUrl + QStringLiteral("/rooms"), time().timings);
        QCoro::Task<HttpResponse> usersTask = HttpClient::instance().send(std::move(usersRequest));
        QCoro::Task<HttpResponse> roomsTask = HttpClient::instance().send(std::move(roomsRequest));
        const HttpResponse usersAnswer = co_await std::move(usersTask);
        const HttpResponse roomsAnswer = co_await std::move(roomsTask);
        if (!usersAnswer.answered() || !roomsAnswer.answered())
            throw WireError("no answer");
        if (usersAnswer.status == 200)
            users = SignInUser::listFromJson(parseJsonBody(usersAnswer.body));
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
    const SignInUser user = m_users.at(m_selectedUser);
    const Room room = m_rooms.at(m_selectedRoom);
    const QString serverUrl = m_serverUrl;
    setState(m_loading, true, QString());

    QString failure;
    try {
        Json body = Json::object();
        body["username"] = user.username.toStdString();
        body["pin"] = pin.toStdString();
        body["display_name"] = user.displayName.toStdString();
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(serverUrl + QStringLiteral("/users/login"));
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(body.dump());
        request.deadline = time().timings.signInDeadline;
        const HttpResponse answer = co_await HttpClient::instance().send(std::move(request));

        if (!answer.answered()) {
            failure = QStringLiteral("Cannot reach server.");
        } else if (answer.status == 401) {
            failure = QStringLiteral("Wrong PIN.");
        } else if (answer.status != 200) {
            failure = QStringLiteral("Sign-in failed (%1).").arg(answer.status);
        } else {
            const Json json = parseJsonBody(answer.body);
            Strict::object(json, "the sign-in answer");
            const std::optional<qint64> id = Strict::optionalInt(json, "id");
            const std::optional<QString> username = Strict::optionalText(json, "username");
            const std::optional<QString> displayName = Strict::optionalText(json, "display_name");
            const std::optional<QString> token = Strict::optionalText(json, "token");
            if (!id || *id < 1) {
                failure = QStringLiteral("Server returned an invalid user.");
            } else {
                Preferences &prefs = Preferences::instance();
                const QString storedUsername = username.value_or(user.username);
                prefs.setString(PrefKeys::username, storedUsername);
                prefs.setString(PrefKeys::displayName, displayName.value_or(storedUsername));
                prefs.setInt(PrefKeys::userId, *id);
                prefs.setInt(PrefKeys::roomId, room.id);
                prefs.setString(PrefKeys::roomName, room.name);
                prefs.sync();
                co_await SecretStore::instance().write(PrefKeys::sessionToken, token.value_or(QString()));
                if (self)
                    Q_EMIT self->signedIn(serverUrl); // signingIn stays on: the screen is being replaced
                co_return;
            }
        }
    } catch (const WireError &) {
        failure = QStringLiteral("Cannot reach server.");
    }
    if (self)
        setState(m_loading, false, failure);
}
