#pragma once
// Reading today's schedule from an Open Dental database over MariaDB's client library (it speaks to
// MySQL too), and how an Open Dental appointment shows on the wire. An OpenDentalConnection is made,
// used and destroyed on one worker thread, and each of its calls blocks as long as the database keeps
// sending: never call it on the thread that serves the clients (see BridgeWorker).

#include <QDate>
#include <QString>

#include <vector>

struct st_mysql; // MariaDB's client library: only OpenDentalReader.cpp includes it

namespace mendora::server {

/// Where the bridge reads, and as whom. The password stays in memory and the store only.
struct OdTarget {
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
    int connectTimeoutSeconds = 4;
    int readTimeoutSeconds = 10;
    // TLS: required when on; the certificate checked against caFile (a PEM file) when one is given,
    // and against the host name when verifyHost.
    bool tls = false;
    QString caFile;
    bool verifyHost = true;
    bool operator==(const OdTarget &) const = default;
};

/// One appointment as Open Dental keeps it (only what the bridge uses).
struct OdAppointment {
    qint64 aptNum = 0;
    qint64 operatoryNum = 0;
    int aptStatus = 0;   // Open Dental's AptStatus
    QString aptDateTime; // yyyy-MM-dd HH:mm:ss, the practice's local time as stored
    bool arrived = false;
    bool seated = false;
    bool dismissed = false;
    QString lastName;
    QString firstName;
    QString preferredName;
    QString provider; // the provider's abbreviation
    QString procedures;
    QString operatoryName;
};

/// One read of the database: the schedule of one day, or why there is none.
struct OdSchedule {
    bool ok = false;
    QString error; // the driver's or the database server's own words
    QDate date;
    QString serverVersion;
    bool encrypted = false; // the link was TLS
    std::vector<OdAppointment> appointments;
};

// The status codes on the wire (status_code). Clients draw 2 as a patient in the chair and 4 as done.
namespace wire {
inline constexpr int kScheduled = 1;
inline constexpr int kInChair = 2;
inline constexpr int kArrived = 3;
inline constexpr int kDone = 4;
inline constexpr int kBroken = 5;
} // namespace wire

struct WireStatus {
    int code = wire::kScheduled;
    QString text;
};

/// @brief The wire status of an appointment, from its AptStatus and its arrived, seated and dismissed
/// times (see server/README.md).
[[nodiscard]] WireStatus wireStatus(const OdAppointment &appointment);
/// @brief "Last, First", with the preferred name in place of the first where there is one.
[[nodiscard]] QString patientName(const OdAppointment &appointment);

class OpenDentalConnection {
  public:
    explicit OpenDentalConnection(OdTarget target);
    ~OpenDentalConnection();
    OpenDentalConnection(const OpenDentalConnection &) = delete;
    OpenDentalConnection &operator=(const OpenDentalConnection &) = delete;

    [[nodiscard]] const OdTarget &target() const { return m_target; }
    /// @brief Reads the schedule of the day (the paging server's today), connecting first when not
    /// connected. A kept connection that fails gets one fresh try at once: the database server may
    /// have dropped it while idle.
    [[nodiscard]] OdSchedule readDay(const QDate &day);

  private:
    [[nodiscard]] OdSchedule attempt(const QDate &day);
    [[nodiscard]] QString open();
    void close();

    OdTarget m_target;
    ::st_mysql *m_mysql = nullptr; // open while not null
};

} // namespace mendora::server
