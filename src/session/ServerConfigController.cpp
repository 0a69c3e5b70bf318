#include "session/ServerConfigController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "net/HttpClient.h"
#include "session/ServerAddress.h"
#include "session/SessionStore.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>

ServerConfigController::ServerConfigController(QObject *parent)
    : QObject(parent), m_discover(&Discovery::_discoverMendora) {}

const TimeContext &ServerConfigController::time() const {
    return m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
}

void ServerConfigController::setAddress(const QString &address) {
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
}

void ServerConfigController::setConnecting(bool on) {
    if (on == m_connecting)
        return;
    m_connecting = on;
    Q_EMIT connectingChanged();
}

void ServerConfigController::setError(const QString &error) {
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void ServerConfigController::start(bool probeStored) {
    spawn(_loadSaved(probeStored));
}

void ServerConfigController::connectToServer() {
    if (!m_connecting)
        spawn(_connect());
}

void ServerConfigController::autoDiscover() {
    if (!m_connecting)
        spawn(_autoDiscover());
}

QCoro::Task<> ServerConfigController::_loadSaved(bool probeStored) {
    const std::optional<QString> stored = Preferences::instance().string(PrefKeys::serverUrl);
    setAddress(stored.value_or(kDefaultServerAddress));
    if (stored && probeStored)
        co_await _connect();
}

QCoro::Task<> ServerConfigController::_connect() {
    QPointer<ServerConfigController> self(this);
    setConnecting(true);
    setError({});

    const QString address = normalizeServerAddress(m_address);
    HttpRequest probe;
    probe.url = QUrl(address + QStringLiteral("/rooms"));
    probe.deadline = time().timings.probeDeadline;
    probe.readBody = false;
    const HttpResponse response = co_await HttpClient::instance().send(std::move(probe));

    if (response.status == 200) {
        // Stored even when the screen has gone meanwhile: the probe did succeed.
        SessionStore::storeServerAddress(address);
        if (self)
            Q_EMIT self->serverReady(address);
    } else if (self) {
        if (response.answered())
            setError(QStringLiteral("Server returned %1").arg(response.status));
        else
            setError(QStringLiteral("Cannot reach server: %1").arg(response.error));
    }
    if (self)
        setConnecting(false);
}

QCoro::Task<> ServerConfigController::_autoDiscover() {
    QPointer<ServerConfigController> self(this);
    setConnecting(true);
    setError({});
    try {
        std::optional<QString> found;
        try {
            found = co_await m_discover();
        } catch (...) {
            found.reset(); // a failing hook counts as no address
        }
        if (!self)
            co_return;
        if (!found) {
            setError(QStringLiteral(
                "No Mendora server found on this network.\nEnter the server address manually."));
        } else {
            setAddress(*found);
            co_await _connect();
        }
    } catch (...) {
        if (!self)
            co_return;
        setError(QStringLiteral("Auto-discovery failed.\nEnter the server address manually."));
    }
    if (self)
        setConnecting(false);
}
