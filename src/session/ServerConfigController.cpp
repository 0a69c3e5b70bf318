#include "session/ServerConfigController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "session/ServerAddress.h"
#include "session/SessionStore.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <qcorosignal.h>

#include <algorithm>

ServerConfigController::ServerConfigController(QObject *parent)
    : QObject(parent), m_discover([this] { return discoverMendora(); }) {}

const TimeContext &ServerConfigController::time() const {
    // Falls back to the QML engine's context on each call, so nothing is cached here.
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

void ServerConfigController::setHttpsOffer(const QString &address) {
    if (address == m_httpsOffer)
        return;
    m_httpsOffer = address;
    Q_EMIT httpsOfferChanged();
}

void ServerConfigController::start(bool probeStored) {
    spawn(loadSaved(probeStored));
}

void ServerConfigController::connectToServer() {
    if (!m_connecting)
        spawn(_connect());
}

void ServerConfigController::autoDiscover() {
    if (!m_connecting)
        spawn(_autoDiscover());
}

QCoro::Task<> ServerConfigController::loadSaved(bool probeStored) {
    const std::optional<QString> stored = Preferences::instance().string(PrefKeys::serverUrl);
    setAddress(stored.value_or(kDefaultServerAddress));
    // Only a stored address is probed; on a first run the default merely fills the field.
    if (stored && probeStored)
        co_await _connect();
}

void ServerConfigController::switchToHttps() {
    if (m_connecting || m_httpsOffer.isEmpty())
        return;
    setAddress(m_httpsOffer);
    setHttpsOffer({});
    spawn(_connect());
}

QCoro::Task<> ServerConfigController::_connect() {
    QPointer<ServerConfigController> self(this);
    setConnecting(true);
    setError({});
    setHttpsOffer({});

    const QString address = normalizeServerAddress(m_address);
    HttpResponse response = co_await PagingApi(address, time().timings).probe();
    // A certificate not trusted here yet, or another than the one trusted: the user decides, and
    // the probe goes again only once its fingerprint is pinned.
    while (self && response.refusal && ServerTrustPrompt::canAsk(*response.refusal)) {
        const CertificateRefusal refusal = *response.refusal;
        const bool trusted = co_await m_trust.ask(refusal, m_names.value(refusal.origin));
        if (!self)
            co_return;
        if (!trusted) {
            setError(ServerTrustPrompt::declinedText(refusal));
            setConnecting(false);
            co_return;
        }
        response = co_await PagingApi(address, time().timings).probe();
    }

    if (response.status == 200) {
        // Stored even when the screen has gone meanwhile: the probe did succeed.
        SessionStore::storeServerAddress(address);
        if (self)
            Q_EMIT self->serverReady(address);
    } else if (self) {
        setError(PagingApi::failureText(response).value_or(PagingApi::statusText(response.status)));
        setHttpsOffer(response.httpsUrl);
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
        // The flag tells a cancelled pick from an empty search, since both come back as no
        // address.
        if (!found && m_pickDeclined) {
            // Servers were found and the user chose none of them: nothing to report.
        } else if (!found) {
            setError(QStringLiteral(
                "No Mendora server found on this network.\nEnter the server address manually."));
        } else {
            setAddress(*found);
            // The probe clears the connecting flag itself, and the call at the end then changes
            // nothing. If the probe fails, the found address stays in the field beside the error.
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

QCoro::Task<std::optional<QString>> ServerConfigController::discoverMendora() {
    QPointer<ServerConfigController> self(this);
    m_pickDeclined = false;
    QList<quint16> ports{ServerDiscovery::defaultPort()};
    const QString extra = Preferences::instance().getString(PrefKeys::discoveryPorts);
    for (const QString &piece : extra.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint port = piece.trimmed().toUInt(&ok);
        if (ok && port > 0 && port <= 65535 && !ports.contains(quint16(port)))
            ports << quint16(port);
    }
    const QList<DiscoveredServer> found =
        co_await ServerDiscovery::search(ports, time().timings.discoveryWindow);
    if (!self || found.isEmpty())
        co_return std::nullopt;

    // Anyone on the network can answer, so even a single answer is only an offer: the user says
    // which server is theirs before its address is probed and kept.
    m_choices = found;
    Q_EMIT serverChoicesChanged();
    const int index = co_await qCoro(this, &ServerConfigController::serverChosen);
    m_choices.clear();
    Q_EMIT serverChoicesChanged();
    if (index < 0 || index >= found.size()) {
        m_pickDeclined = true;
        co_return std::nullopt;
    }
    const DiscoveredServer &pick = found[index];
    const QString address = normalizeServerAddress(pick.address);
    const QString origin = ServerTrust::originOf(QUrl(address));
    m_names.insert(origin, shownName(pick.name));
    // Choosing the server is confirming the fingerprint shown with it. One already trusted for the
    // address stays: a different announcement is a changed identity, shown as such by the probe.
    if (!pick.fingerprint.isEmpty() && ServerTrust::pinned(origin).isEmpty())
        ServerTrust::pin(origin, pick.fingerprint);
    co_return address;
}

// Replaces control, format and line-separating characters with blanks, then trims and collapses
// the white space. "A", a line break and "B" become "A B"; a name of zero-width spaces alone
// becomes "Unnamed server".
QString ServerConfigController::shownName(const QString &name) {
    QString out = name;
    for (QChar &c : out) {
        switch (c.category()) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                c = u' ';
                break;
            default:
                break;
        }
    }
    out = out.simplified();
    return out.isEmpty() ? QStringLiteral("Unnamed server") : out;
}

QVariantList ServerConfigController::serverChoices() const {
    QVariantList out;
    for (const DiscoveredServer &server : m_choices) {
        const QString name = shownName(server.name);
        const QString mark =
            server.disputed ? QStringLiteral("Another address claims to be this same server.") : QString();
        QString spoken = name + QStringLiteral(", ") + server.address;
        if (!server.fingerprint.isEmpty())
            spoken += QStringLiteral(", certificate fingerprint ") + ServerTrust::grouped(server.fingerprint);
        if (server.disputed)
            spoken += QStringLiteral(". ") + mark;
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("address"), server.address},
                           {QStringLiteral("fingerprint"), ServerTrust::grouped(server.fingerprint)},
                           {QStringLiteral("disputed"), server.disputed},
                           {QStringLiteral("mark"), mark},
                           {QStringLiteral("accessibleName"), spoken}};
    }
    return out;
}

QString ServerConfigController::choiceNote() const {
    if (m_choices.isEmpty())
        return {};
    const QString note =
        m_choices.size() == 1
            ? QStringLiteral("This Mendora server answered on this network. Connect only if it is your "
                             "practice's server.")
            : QStringLiteral(
                  "These Mendora servers answered on this network. Pick the one your practice uses.");
    const bool fingerprints = std::any_of(m_choices.cbegin(), m_choices.cend(),
                                          [](const DiscoveredServer &s) { return !s.fingerprint.isEmpty(); });
    if (!fingerprints)
        return note;
    return note + QStringLiteral(" Choosing a server trusts the certificate fingerprint shown with it: "
                                 "compare it with the one the paging server prints when it starts.");
}

QString ServerConfigController::choiceWarning() const {
    // One disputed entry is enough to show the warning for the whole list.
    const bool disputed = std::any_of(m_choices.cbegin(), m_choices.cend(),
                                      [](const DiscoveredServer &s) { return s.disputed; });
    if (!disputed)
        return {};
    return QStringLiteral(
        "Two or more addresses claim to be the same server, and only one of them can be. Pick "
        "the address you know is your practice's server, or Cancel and type it.");
}

void ServerConfigController::chooseServer(int index) {
    // With no choice open there is nothing to answer, so a late or repeated pick has no effect.
    if (!m_choices.isEmpty())
        Q_EMIT serverChosen(index);
}
