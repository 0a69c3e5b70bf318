#pragma once

#include "core/TimeContext.h"
#include "net/ServerDiscovery.h"
#include "session/ServerTrustPrompt.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

/// @brief State and behaviour of the server address screen: loads the stored address, probes an
/// address with GET /rooms and hands a working one on to sign-in. Auto-Discover never goes on by
/// itself: whatever answered is listed, and only the server the user picks is probed and stored.
/// A certificate this PC does not trust for the address is put to the user (trust) before the probe
/// is tried again; a plain address of a server that answers only over HTTPS is offered its https://
/// address (httpsOffer).
class ServerConfigController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// The servers that answered Auto-Discover, for the user to pick one: each as {"name",
    /// "address", "disputed", "mark", "accessibleName"}; empty when no choice is open.
    Q_PROPERTY(QVariantList serverChoices READ serverChoices NOTIFY serverChoicesChanged)
    /// The line under the choice's title: one server answered, or several.
    Q_PROPERTY(QString choiceNote READ choiceNote NOTIFY serverChoicesChanged)
    /// The warning shown when two addresses claim to be one server; empty otherwise.
    Q_PROPERTY(QString choiceWarning READ choiceWarning NOTIFY serverChoicesChanged)
    /// The question about a certificate not trusted yet, or changed.
    Q_PROPERTY(ServerTrustPrompt *trust READ trust CONSTANT)
    /// The https:// address the server named when it refused a plain probe; "" otherwise.
    Q_PROPERTY(QString httpsOffer READ httpsOffer NOTIFY httpsOfferChanged)

  public:
    using DiscoverHook = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit ServerConfigController(QObject *parent = nullptr);
    /// The clock and timings for a controller built in C++ (one built by QML takes its engine's).
    /// Must outlive the controller.
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString &address);
    [[nodiscard]] bool connecting() const { return m_connecting; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] ServerTrustPrompt *trust() { return &m_trust; }
    [[nodiscard]] QString httpsOffer() const { return m_httpsOffer; }

    [[nodiscard]] QVariantList serverChoices() const;
    [[nodiscard]] QString choiceNote() const;
    [[nodiscard]] QString choiceWarning() const;
    /// A server's name as the choice shows it: line breaks and invisible characters made blanks,
    /// so a name cannot pose as a second line or another address.
    static QString shownName(const QString &name);

    /// Replaces the discovery hook (tests).
    void setDiscoverHook(DiscoverHook hook) { m_discover = std::move(hook); }

    /// Reads server_url into the field and probes it at once when one was stored, unless the user
    /// came here to change it (probeStored false).
    Q_INVOKABLE void start(bool probeStored = true);
    /// The "Connect to Server" button and Enter in the field; ignored while a probe runs.
    Q_INVOKABLE void connectToServer();
    /// The "Auto-Discover Server" button; ignored while a probe runs.
    Q_INVOKABLE void autoDiscover();
    /// The pick among the discovered servers; -1 when the user picked none (Cancel, Escape).
    Q_INVOKABLE void chooseServer(int index);
    /// "Switch to HTTPS": the address the server named goes into the field and is probed.
    Q_INVOKABLE void switchToHttps();

    QCoro::Task<> loadSaved(bool probeStored = true);
    /// The discovery hook: asks the network at port 8000 and the ports of the discovery_ports
    /// setting, lists whatever answered (one server or several) and completes with the normalised
    /// address of the user's pick, or none. The pick's announced fingerprint is trusted for its
    /// address with it, unless another one already is: the probe then shows what changed.
    QCoro::Task<std::optional<QString>> discoverMendora();

  Q_SIGNALS:
    void addressChanged();
    void connectingChanged();
    void errorChanged();
    /// The probe succeeded: replace this screen with sign-in for this base address.
    void serverReady(const QString &serverUrl);
    void serverChoicesChanged();
    void serverChosen(int index);
    void httpsOfferChanged();

  private:
    QCoro::Task<> _autoDiscover();
    QCoro::Task<> _connect();
    [[nodiscard]] const TimeContext &time() const;
    const TimeContext *m_timeSource = nullptr;
    void setConnecting(bool on);
    void setError(const QString &error);
    void setHttpsOffer(const QString &address);

    QString m_address;
    bool m_connecting = false;
    QString m_error;
    DiscoverHook m_discover;
    QList<DiscoveredServer> m_choices;
    bool m_pickDeclined = false;
    ServerTrustPrompt m_trust;
    QString m_httpsOffer;
    /// The names discovery gave the addresses it found, by origin, for the trust question.
    QHash<QString, QString> m_names;
};
