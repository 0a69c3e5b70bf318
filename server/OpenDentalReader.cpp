/*
 * Reads one day's appointments from the database over a connection that is kept between reads, and
 * maps an appointment to the status and name shown for it. readDay() runs attempt(), which opens
 * the connection if there is none, then prepares, binds, executes and fetches the query. A null
 * m_mysql is the shared sign that a connection must be opened, so a failed read closes it. Errors
 * travel as text in the returned schedule, and ok is set only once the fetch loop has ended
 * without an error.
 */
#include "OpenDentalReader.h"

#include "OpenDentalSql.h"

#include <array>
#include <mutex>
#include <mysql.h>

namespace mendora::server {

namespace {

// The sign-in methods the bridge answers. Over a plain link only those that never send the password
// itself; the clear-text ones (PAM's dialog among them) only inside TLS, where a server may need them.
constexpr const char *kHashedSignIns =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";
constexpr const char *kAllSignIns =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password,mysql_clear_password,dialog";

// The client library sets itself up once per process, before any thread connects.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

QString errorOf(MYSQL *mysql) {
    return QString::fromUtf8(mysql_error(mysql)).trimmed();
}

QString errorOf(MYSQL_STMT *stmt) {
    return QString::fromUtf8(mysql_stmt_error(stmt)).trimmed();
}

// One statement, freed however the read ends.
struct Statement {
    // Null when the library could not create the statement; the user of this struct must test it
    // before preparing.
    MYSQL_STMT *stmt;
    explicit Statement(MYSQL *mysql) : stmt(mysql_stmt_init(mysql)) {}
    ~Statement() {
        if (stmt)
            mysql_stmt_close(stmt);
    }
    // A copy would close the same handle a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

} // namespace

// Status 2 or 5 decides alone, whatever the times say. Otherwise the furthest stage wins, so the
// order of the tests matters: a patient both arrived and seated, but not dismissed, is "In Chair".
WireStatus wireStatus(const OdAppointment &a) {
    switch (a.aptStatus) {
        case 2:
            return {wire::kDone, QStringLiteral("Complete")};
        case 5:
            return {wire::kBroken, QStringLiteral("Broken")};
        default:
            break;
    }
    // Scheduled (or ASAP): where the patient is, from the times the front desk and the chair set.
    if (a.dismissed)
        return {wire::kDone, QStringLiteral("Dismissed")};
    if (a.seated)
        return {wire::kInChair, QStringLiteral("In Chair")};
    if (a.arrived)
        return {wire::kArrived, QStringLiteral("Arrived")};
    return {wire::kScheduled, QStringLiteral("Scheduled")};
}

// A preferred name that is not blank replaces the first name: last "Smith", first "Robert",
// preferred "Bob" gives "Smith, Bob". With only one part present there is no comma, and with
// neither the result is empty.
QString patientName(const OdAppointment &a) {
    const QString first =
        a.preferredName.trimmed().isEmpty() ? a.firstName.trimmed() : a.preferredName.trimmed();
    const QString last = a.lastName.trimmed();
    if (last.isEmpty() || first.isEmpty())
        return last + first;
    return last + QStringLiteral(", ") + first;
}

OpenDentalConnection::OpenDentalConnection(OdTarget target) : m_target(std::move(target)) {
    initLibrary();
}

OpenDentalConnection::~OpenDentalConnection() {
    close();
}

void OpenDentalConnection::close() {
    if (m_mysql)
        mysql_close(m_mysql);
    // Cleared so that a second close() does nothing and attempt() knows to open again.
    m_mysql = nullptr;
}

OdSchedule OpenDentalConnection::readDay(const QDate &day) {
    const bool kept = m_mysql != nullptr;
    OdSchedule schedule = attempt(day);
    // A kept connection may have died since the last read, so its failure earns one more try on a
    // new one. A failure on a connection opened just now is reported at once.
    if (!schedule.ok && kept) {
        close();
        schedule = attempt(day);
    }
    if (!schedule.ok)
        close(); // the next read starts with a fresh connection
    return schedule;
}

// Returns an empty text on success. On failure m_mysql is null again, which is what attempt()
// tests.
QString OpenDentalConnection::open() {
    m_mysql = mysql_init(nullptr);
    if (!m_mysql)
        return QStringLiteral("Out of memory for a database connection.");
    // A setting of 0 or less becomes one second; the read timeout below also serves for writes.
    const unsigned int connectTimeout = std::max(1, m_target.connectTimeoutSeconds);
    const unsigned int readTimeout = std::max(1, m_target.readTimeoutSeconds);
    // Options take effect only when set between mysql_init and mysql_real_connect.
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    // Host and port as typed, even "localhost": the library would otherwise take a local socket and
    // ignore the port.
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m_mysql, MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m_mysql, MARIADB_OPT_RESTRICTED_AUTH, m_target.tls ? kAllSignIns : kHashedSignIns);
    const QByteArray caFile = m_target.caFile.toLocal8Bit();
    if (m_target.tls) {
        const my_bool yes = 1;
        const my_bool verifyHost = m_target.verifyHost ? 1 : 0;
        mysql_optionsv(m_mysql, MYSQL_OPT_SSL_ENFORCE, &yes);
        if (!caFile.isEmpty())
            mysql_optionsv(m_mysql, MYSQL_OPT_SSL_CA, caFile.constData());
        mysql_optionsv(m_mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verifyHost);
    }
    // Named buffers keep the encoded bytes alive while the connect call uses their pointers.
    const QByteArray host = m_target.host.toUtf8();
    const QByteArray user = m_target.user.toUtf8();
    const QByteArray password = m_target.password.toUtf8();
    const QByteArray database = m_target.database.toUtf8();
    if (!mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(),
                            database.constData(), unsigned(m_target.port), nullptr, 0)) {
        // Copied before close(), which frees the handle that holds the message.
        const QString error = errorOf(m_mysql);
        close();
        return error.isEmpty() ? QStringLiteral("Cannot connect to the database.") : error;
    }
    return {};
}

OdSchedule OpenDentalConnection::attempt(const QDate &day) {
    OdSchedule out;
    if (!m_mysql) {
        out.error = open();
        if (!m_mysql)
            return out;
    }
    out.date = day;
    out.serverVersion = QString::fromUtf8(mysql_get_server_info(m_mysql)).left(opendental::kMaxText);
    out.encrypted = mysql_get_ssl_cipher(m_mysql) != nullptr;

    Statement q(m_mysql);
    if (!q.stmt) {
        out.error = errorOf(m_mysql);
        return out;
    }
    const QByteArray sql(opendental::kAppointmentsOfDay);
    if (mysql_stmt_prepare(q.stmt, sql.constData(), sql.size()) != 0) {
        out.error = errorOf(q.stmt);
        return out;
    }
    // Both placeholders get the same ISO date, such as 2025-03-07 with length 10. The bindings
    // store only pointers, so dayText and dayLength must stay unchanged until the statement has
    // run.
    QByteArray dayText = day.toString(Qt::ISODate).toLatin1();
    unsigned long dayLength = dayText.size();
    std::array<MYSQL_BIND, 2> params{};
    for (MYSQL_BIND &p : params) {
        p.buffer_type = MYSQL_TYPE_STRING;
        p.buffer = dayText.data();
        p.buffer_length = dayLength;
        p.length = &dayLength;
    }
    if (mysql_stmt_bind_param(q.stmt, params.data()) != 0 || mysql_stmt_execute(q.stmt) != 0) {
        out.error = errorOf(q.stmt);
        return out;
    }

    // Every column read as text: numbers come as digits, and each text is at most kMaxText
    // characters of up to four bytes.
    using namespace opendental;
    // The operatory name must stay the last column index, since the count is derived from it.
    constexpr int kColumns = kOperatoryName + 1;
    constexpr unsigned long kCell = kMaxText * 4 + 1;
    // Checked before binding, because the library writes one cell for each column of the result
    // and would run past arrays sized for fewer.
    if (mysql_stmt_field_count(q.stmt) != kColumns) {
        out.error = QStringLiteral("The schedule query returned %1 columns, not %2.")
                        .arg(mysql_stmt_field_count(q.stmt))
                        .arg(kColumns);
        return out;
    }
    // Each fetch overwrites these same buffers, so a row has to be copied out before the next one
    // is fetched.
    std::array<std::array<char, kCell>, kColumns> cells{};
    std::array<unsigned long, kColumns> lengths{};
    std::array<my_bool, kColumns> nulls{};
    std::array<my_bool, kColumns> truncated{};
    std::array<MYSQL_BIND, kColumns> results{};
    for (int c = 0; c < kColumns; ++c) {
        results[c].buffer_type = MYSQL_TYPE_STRING;
        results[c].buffer = cells[c].data();
        results[c].buffer_length = kCell;
        results[c].length = &lengths[c];
        results[c].is_null = &nulls[c];
        results[c].error = &truncated[c];
    }
    if (mysql_stmt_bind_result(q.stmt, results.data()) != 0) {
        out.error = errorOf(q.stmt);
        return out;
    }
    const auto text = [&](int c) {
        // The reported length is that of the full value even when it was cut, so it is limited to
        // the bytes the cell really holds.
        return nulls[c] ? QString()
                        : QString::fromUtf8(cells[c].data(), qsizetype(std::min(lengths[c], kCell)));
    };
    // NULL or text that is not a number gives 0, so a NULL in the arrived, seated or dismissed
    // column reads as false.
    const auto number = [&](int c) { return text(c).toLongLong(); };
    int fetched = 0;
    // A row with a cut cell is still a row and is kept; the loop ends at the end of the data or on
    // an error.
    while ((fetched = mysql_stmt_fetch(q.stmt)) == 0 || fetched == MYSQL_DATA_TRUNCATED) {
        // Stopping at the cap leaves fetched at a row's value, so the rows read so far count as a
        // successful read.
        if (int(out.appointments.size()) >= kMaxAppointments)
            break;
        OdAppointment a;
        a.aptNum = number(kAptNum);
        a.operatoryNum = number(kOperatoryNum);
        a.aptStatus = int(number(kAptStatus));
        a.aptDateTime = text(kAptDateTime);
        a.arrived = number(kArrived) != 0;
        a.seated = number(kSeated) != 0;
        a.dismissed = number(kDismissed) != 0;
        a.lastName = text(kLastName).left(kMaxText);
        a.firstName = text(kFirstName).left(kMaxText);
        a.preferredName = text(kPreferredName).left(kMaxText);
        a.provider = text(kProviderAbbr).left(kMaxText);
        a.procedures = text(kProcedures).left(kMaxText);
        a.operatoryName = text(kOperatoryName).left(kMaxText);
        out.appointments.push_back(std::move(a));
    }
    if (fetched == 1) { // the read broke off part way
        out.error = errorOf(q.stmt);
        // Rows already read are dropped, so a part of the day cannot pass for the whole of it.
        out.appointments.clear();
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace mendora::server
