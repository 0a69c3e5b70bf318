#pragma once
// The Open Dental bridge as far as this server runs it: its settings (stored, the password never
// answered back), a reachability probe of the configured MySQL host, and today's schedule. Reading
// the Open Dental database itself is not done yet; with the demo practice the bridge simulates a
// connected database and answers a made-up schedule for today.

#include "Json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

namespace mendora::server {

class Store;

struct BridgeSettings {
    QString host;
    int port = 3306;
    QString user = QStringLiteral("root");
    QString password;
    QString database = QStringLiteral("opendental");
    int pollInterval = 5;
    bool showProvider = true;
    bool autoAlertOnSeated = false;
    bool autoClearOnComplete = true;
    std::vector<std::pair<QString, QString>> operatoryMap; // operatory number → room name, in order

    /// @brief Reads and checks a configure/test body; wrong types or values throw HttpError 400.
    static BridgeSettings fromBody(const Json &body);
    [[nodiscard]] Json toStored() const; // with the password, for the store only
    static BridgeSettings fromStored(const Json &stored);
};

class Bridge : public QObject {
    Q_OBJECT
  public:
    Bridge(Store &store, bool demo, std::function<qint64()> clock, QObject *parent = nullptr);

    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    [[nodiscard]] bool configured() const { return m_configured; }
    [[nodiscard]] const BridgeSettings &settings() const { return m_settings; }

    /// @brief Stores new settings and restarts the bridge (a fresh probe of the database host).
    void configure(const BridgeSettings &settings);
    /// @brief Stores the demo settings (simulated database) when nothing is configured yet.
    void seedDemo(const std::vector<std::pair<QString, QString>> &operatoryMap);

    [[nodiscard]] Json status() const;
    [[nodiscard]] Json today() const;

    /// @brief Tries a TCP connection to host:port; calls done(ok, message) within the probe timeout.
    void test(const BridgeSettings &settings, QObject *context,
              std::function<void(bool ok, const QString &message)> done);

  private:
    [[nodiscard]] bool simulated() const;
    void probe();

    Store &m_store;
    bool m_demo;
    std::function<qint64()> m_clock;
    std::chrono::milliseconds m_probeTimeout{std::chrono::seconds(4)};
    BridgeSettings m_settings;
    bool m_configured = false;
    bool m_reachable = false;
    QString m_error;
    QTimer *m_pollTimer = nullptr;
    int m_probeGeneration = 0;
};

} // namespace mendora::server
