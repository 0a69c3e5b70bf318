#pragma once
// The Open Dental bridge: its settings (stored with the server's data, the password never answered
// back), a poller that reads today's schedule from the practice's MySQL/MariaDB database every
// poll_interval seconds on a worker thread, and what the board does when an appointment changes (a
// seated patient's name in the room's note, a "Patient Seated" page, the note cleared when done).
// With the demo practice the bridge simulates a connected database and a made-up day instead.

#include "Json.h"
#include "OpenDentalReader.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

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
    // TLS to the database: required when on; the database's certificate checked against tlsCa (PEM
    // text, empty: the system's authorities) and, when tlsVerifyHost, against the host name.
    bool tls = false;
    QString tlsCa;
    bool tlsVerifyHost = true;
    std::vector<std::pair<QString, QString>> operatoryMap; // operatory number → room name, in order

    /// @brief Reads and checks a configure/test body; wrong types or values throw HttpError 400.
    static BridgeSettings fromBody(const Json &body);
    [[nodiscard]] Json toStored() const; // with the password, for the store only
    static BridgeSettings fromStored(const Json &stored);
};

/// How long the bridge waits: one poll-interval second (tests shorten it), the database's connect
/// and read time limits (each a limit on one step), and the overall deadline of a whole poll and a
/// whole connection test (connect, query and read). The test's is shorter than the 12 s a client
/// waits for its answer.
struct BridgeTiming {
    std::chrono::milliseconds second{std::chrono::seconds(1)};
    std::chrono::seconds connectTimeout{4};
    std::chrono::seconds readTimeout{10};
    std::chrono::milliseconds pollDeadline{std::chrono::seconds(15)};
    std::chrono::milliseconds testDeadline{std::chrono::seconds(10)};
};

class BridgeMailbox;
class BridgeWorker;

class Bridge : public QObject {
    Q_OBJECT
  public:
    /// dataDir: the server's own folder, where the database's authority is kept for its client library.
    Bridge(Store &store, const QString &dataDir, bool demo, BridgeTiming timing,
           std::function<qint64()> clock, QObject *parent = nullptr);
    ~Bridge() override;

    [[nodiscard]] bool configured() const { return m_configured; }
    [[nodiscard]] const BridgeSettings &settings() const { return m_settings; }

    /// @brief Stores new settings and restarts the poller; the first poll after it only learns the
    /// schedule, so nothing already under way pages again.
    void configure(const BridgeSettings &settings);
    /// @brief Stores the demo settings (simulated database) when nothing is configured yet.
    void seedDemo(const std::vector<std::pair<QString, QString>> &operatoryMap);
    /// @brief Starts polling the stored settings (once the server can act on what it reads).
    void start();

    [[nodiscard]] Json status() const;
    [[nodiscard]] Json today() const;

    /// @brief Connects with these settings and reads today's schedule, off this thread, storing
    /// nothing; calls done(ok, message) on this thread by the test deadline, unless context is gone
    /// by then.
    void test(const BridgeSettings &settings, QObject *context,
              std::function<void(bool ok, const QString &message)> done);

  Q_SIGNALS:
    /// A poll is over (read or failed) and its effects are applied.
    void polled();
    /// The room's sticky note should read this (a patient seated there; empty: cleared).
    void roomNoteWanted(qint64 roomId, const QString &note);
    /// A patient was just seated in the room and the practice wants a page for it.
    void seatedPageWanted(qint64 roomId);

  private:
    struct Seen {
        int code = 0;
        qint64 operatory = 0;
    };

    struct PendingTest {
        QPointer<QObject> context;
        std::function<void(bool ok, const QString &message)> done;
        std::shared_ptr<BridgeWorker> worker;
    };

    [[nodiscard]] bool simulated() const;
    [[nodiscard]] OdTarget target(const BridgeSettings &settings) const;
    void restartPolling();
    void retirePollWorker();
    void poll();
    void pollAnswered(int generation, int job, const OdSchedule &schedule);
    void pollOverdue();
    [[nodiscard]] OdSchedule overdue() const;
    void testAnswered(int id, bool ok, const QString &message);
    void applyPoll(int generation, const OdSchedule &schedule);
    void applyEffects(const OdSchedule &schedule);
    [[nodiscard]] QString roomFor(qint64 operatory) const;
    [[nodiscard]] QString noteFor(const OdAppointment &appointment, bool withProvider) const;
    void ensureWorkers();
    [[nodiscard]] Json simulatedDay(const QDate &date, const QDateTime &now) const;
    /// The paging server's date: the practice's day, whatever zone the database runs in.
    [[nodiscard]] QDate localDate() const;
    [[nodiscard]] Json scheduleAnswer(const OdSchedule &schedule) const;
    [[nodiscard]] QString caFileFor(const BridgeSettings &settings) const;

    Store &m_store;
    QString m_caDir;
    bool m_demo;
    BridgeTiming m_timing;
    std::function<qint64()> m_clock;
    BridgeSettings m_settings;
    bool m_configured = false;
    bool m_started = false;

    // What the last polls found.
    int m_generation = 0; // settings changed: answers of older polls are dropped
    bool m_polledOnce = false;
    bool m_learned = false; // the first good poll since the start only learns the schedule
    bool m_connected = false;
    bool m_encrypted = false;
    QString m_error;
    Json m_todayAnswer;                      // the last successful poll's schedule, as answered
    std::unordered_map<qint64, Seen> m_seen; // by AptNum, from the last successful poll

    QTimer *m_pollTimer = nullptr;
    QTimer *m_pollDeadline = nullptr;             // running while a poll is out
    int m_pollJob = 0;                            // the poll out; answers of others are dropped
    std::shared_ptr<BridgeWorker> m_pollWorker;   // one poll at a time, over one kept connection
    std::weak_ptr<BridgeWorker> m_stuckPoll;      // abandoned at its deadline; expires when it ends
    std::shared_ptr<BridgeMailbox> m_mailbox;     // how the workers answer
    std::unordered_map<int, PendingTest> m_tests; // by id, until answered or overdue
    int m_lastTest = 0;
};

} // namespace mendora::server
