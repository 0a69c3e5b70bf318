#pragma once

#include "core/TimeContext.h"
#include "net/ServerDiscovery.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

/// @brief State and behaviour of the server address screen: loads the stored address, probes an
/// address with GET /rooms and hands a working one on to sign-in.
class ServerConfigController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// Several servers answered Auto-Discover: each as {"name", "address"}, for the user to pick
    /// one; empty otherwise.
    Q_PROPERTY(QVariantList serverChoices READ serverChoices NOTIFY serverChoicesChanged)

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

    [[nodiscard]] QVariantList serverChoices() const;

    /// Replaces the discovery hook (tests).
    void setDiscoverHook(DiscoverHook hook) { m_discover = std::move(hook); }

    /// Reads server_url into the field and probes it at once when one was stored, unless the user
    /// came here to change it (probeStored false).
    Q_INVOKABLE void start(bool probeStored = true);
    /// The "Connect to Server" button and Enter in the field; ignored while a probe runs.
    Q_INVOKABLE void connectToServer();
    /// The "Auto-Discover Server" button; ignored while a probe runs.
    Q_INVOKABLE void autoDiscover();
    /// The pick among several discovered servers; -1 when the user picked none.
    Q_INVOKABLE void chooseServer(int index);

    QCoro::Task<> _loadSaved(bool probeStored = true);
    QCoro::Task<> _connect();
    QCoro::Task<> _autoDiscover();
    /// The discovery hook: asks the network at port 8000 and the ports of the discovery_ports
    /// setting; completes with the one server's normalised address, the user's pick among several,
    /// or none.
    QCoro::Task<std::optional<QString>> _discoverMendora();

  Q_SIGNALS:
    void addressChanged();
    void connectingChanged();
    void errorChanged();
    /// The probe succeeded: replace this screen with sign-in for this base address.
    void serverReady(const QString &serverUrl);
    void serverChoicesChanged();
    void serverChosen(int index);

  private:
    [[nodiscard]] const TimeContext &time() const;
    const TimeContext *m_timeSource = nullptr;
    void setConnecting(bool on);
    void setError(const QString &error);

    QString m_address;
    bool m_connecting = false;
    QString m_error;
    DiscoverHook m_discover;
    QList<DiscoveredServer> m_choices;
    bool m_pickDeclined = false;
};
