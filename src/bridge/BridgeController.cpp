/*
 * Talks to the paging server in coroutines and turns the answers into the properties the screen
 * binds to. fetchStatus() fills the status and the form, and starts fetchToday() when the database
 * is connected; _save() and _testConnection() send the same body, built from form(), and a good
 * save loads the status again. After each wait a coroutine first checks that the controller still
 * exists, and the server requests then check that the screen is still open. The finished signals
 * are sent on every path where the controller survives, so a caller can wait for them.
 */
#include "bridge/BridgeController.h"

#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "platform/FileSharer.h"
#include "ui/QmlTimeContext.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>

using namespace BridgeData;

namespace {
const QColor kGreen(0xFF43A047u);
const QColor kRed(0xFFC62828u);
// 65536 bytes; a file of exactly this size is still accepted.
constexpr qint64 kMaxCertificateFile = 64 * 1024; // what the server takes

QString yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// A "detail" of any JSON type, as text.
QString detailText(const Json &detail) {
    // A string is unwrapped so that it shows without JSON quotes; a list or object is shown as its
    // JSON text.
    return detail.is_string() ? jsonText(detail) : QString::fromStdString(detail.dump());
}
} // namespace

BridgeController::BridgeController(QObject *parent) : QObject(parent) {}

// Starts no request. Each request takes the address when it begins, so a new one counts from the
// next request on.
void BridgeController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

// Only tabs 0 and 1 exist; any other number is ignored.
void BridgeController::setSelectedTab(int tab) {
    if (tab == m_selectedTab || tab < 0 || tab > 1)
        return;
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged();
}

// A connected database wins over the configured flag, which only tells the two unconnected states
// apart. connectionText() tests in the same order, so word and text agree.
QString BridgeController::connection() const {
    if (!m_status)
        return {};
    if (m_status->dbConnected)
        return QStringLiteral("connected");
    return m_status->configured ? QStringLiteral("failed") : QStringLiteral("notConfigured");
}

QString BridgeController::connectionText() const {
    if (!m_status)
        return QStringLiteral("Unable to load bridge status from server.");
    if (m_status->dbConnected)
        return QStringLiteral("Connected to OpenDental");
    return m_status->configured ? QStringLiteral("Connection Failed") : QStringLiteral("Not Configured");
}

// Empty without a status or a host. A connected database gives six lines, a simulated one five as
// it has no link to describe, and an unconnected one only host and poll interval.
QVariantList BridgeController::detailLines() const {
    QVariantList lines;
    if (!m_status || m_status->host.isEmpty())
        return lines;
    const auto line = [&lines](const QString &key, const QString &value) {
        lines.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
    };
    // Both values go into one arg() call, so a "%2" inside the host name is not taken for a
    // placeholder.
    line(QStringLiteral("Host"), QStringLiteral("%1 / %2").arg(m_status->host, m_status->database));
    line(QStringLiteral("Poll interval"), QStringLiteral("%1s").arg(m_status->pollInterval));
    if (m_status->dbConnected && !m_status->simulated)
        line(QStringLiteral("Link"),
             m_status->dbEncrypted ? QStringLiteral("Encrypted (TLS)") : QStringLiteral("Not encrypted"));
    if (m_status->dbConnected) {
        line(QStringLiteral("Auto-alert on seated"), yesNo(m_status->autoAlertOnSeated));
        line(QStringLiteral("Auto-clear on complete"), yesNo(m_status->autoClearOnComplete));
        line(QStringLiteral("Show provider"), yesNo(m_status->showProvider));
    }
    return lines;
}

QString BridgeController::connectionError() const {
    return m_status && !m_status->dbConnected ? m_status->dbError : QString();
}

QString BridgeController::failureText() const {
    const QString error =
        m_status && !m_status->dbError.isEmpty() ? m_status->dbError : QStringLiteral("Unknown error");
    return QStringLiteral(
               "Could not connect to OpenDental MySQL.\n\n%1\n\nCheck host, port, credentials and ensure "
               "MySQL is running.")
        .arg(error);
}

QString BridgeController::scheduleHeading() const {
    return m_date.isEmpty() ? QStringLiteral("Today's Schedule")
                            : QStringLiteral("Today's Schedule  (%1)").arg(m_date);
}

// _chooseTlsCa() stores only text that parses as PEM, so text that doesn't parse here came with
// the status. When the text holds several certificates, the first one gives the name.
QString BridgeController::tlsCaSummary() const {
    if (m_form.tlsCa.isEmpty())
        return QStringLiteral("None chosen: the authorities this PC's server trusts");
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(m_form.tlsCa.toLatin1(), QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("A certificate the server holds");
    const QString name = certificates.constFirst().subjectDisplayName();
    return name.isEmpty() ? QStringLiteral("A certificate without a name") : name;
}

// Edits to the operatory rows go to m_rows, which makes the rows inside m_form out of date; the
// copy gets the current ones.
ConfigForm BridgeController::form() const {
    ConfigForm form = m_form;
    form.operatoryRows = m_rows.rows();
    return form;
}

// Taken once, at the first action rather than in the constructor, so that setTimeContext() can
// come in between. A source set later has no effect.
void BridgeController::takeTime() {
    if (m_timeTaken)
        return;
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    m_timeTaken = true;
}

void BridgeController::open() {
    takeTime();
    spawn(fetchStatus());
}

void BridgeController::refresh() {
    takeTime();
    const bool connected = dbConnected(); // as held before this status request answers
    spawn(fetchStatus());
    // The schedule need not wait for the status when the database was connected at the last
    // answer.
    if (connected)
        spawn(fetchToday());
}

void BridgeController::refreshToday() {
    takeTime();
    spawn(fetchToday());
}

// A second call while a save runs does nothing: _save() sets m_saving before its first wait.
void BridgeController::save() {
    takeTime();
    if (!m_saving)
        spawn(_save());
}

void BridgeController::testConnection() {
    takeTime();
    if (!m_testing)
        spawn(_testConnection());
}

void BridgeController::chooseTlsCa() {
    takeTime();
    spawn(_chooseTlsCa());
}

QCoro::Task<> BridgeController::_chooseTlsCa() {
    // The controller may be destroyed while the file dialog is open. The coroutine then resumes
    // without it, so no member may be touched before this pointer is checked.
    QPointer<BridgeController> self(this);
    const QString title = QStringLiteral("The database's certificate authority");
    const QStringList filters{QStringLiteral("Certificates (*.pem *.crt *.cer)"),
                              QStringLiteral("All files (*)")};
    const QString path = co_await FileSharer::current().chooseOpenPath(title, filters);
    if (!self)
        co_return;
    // Without a path the form stays as it is, but tlsCaChosen is still sent.
    if (!path.isEmpty()) {
        const int snackMs = int(m_time.timings.bridgeSnack.count());
        QFile file(path);
        const QString name = QFileInfo(path).fileName();
        // The size is checked before opening, so a huge file is never read into memory.
        if (file.size() > kMaxCertificateFile || !file.open(QIODevice::ReadOnly)) {
            Q_EMIT snack(QStringLiteral("Cannot read %1").arg(name), kRed, snackMs);
        } else {
            // PEM is plain ASCII text, so Latin-1 keeps it intact. The certificate goes only into
            // the form here; the server gets it with the next save or test.
            const QByteArray pem = file.readAll();
            if (QSslCertificate::fromData(pem, QSsl::Pem).isEmpty())
                Q_EMIT snack(QStringLiteral("%1 holds no certificate in PEM form").arg(name), kRed, snackMs);
            else
                setField(m_form.tlsCa, QString::fromLatin1(pem).trimmed());
        }
    }
    Q_EMIT tlsCaChosen();
}

QCoro::Task<> BridgeController::fetchStatus() {
    takeTime();
    // Numbers the requests so that only the latest may change anything. Example: a refresh is
    // number 4 and the reload after a save number 5; when 4 answers, the counter stands at 5 and
    // the answer is dropped. m_loading stays true until 5 has answered.
    const int generation = ++m_statusRequests;
    m_loading = true;
    Q_EMIT statusChanged();
    QPointer<BridgeController> self(this);
    const HttpResponse response = co_await PagingApi(m_serverUrl, m_time.timings).bridgeStatus();
    if (!self)
        co_return;
    // A closed screen, or a later status request (a refresh, the one after a save), changes nothing:
    // an older answer must not refill the form over a newer one.
    if (!m_open || generation != m_statusRequests) {
        Q_EMIT statusFinished();
        co_return;
    }
    std::optional<BridgeStatus> status;
    if (response.status == 200) {
        try {
            status = BridgeStatus::fromJson(parseJsonBody(response.body));
        } catch (const WireError &) {
            // a wrong answer counts as none: the status held stays
        }
    }
    m_loading = false;
    // Without a usable answer the form is left alone too, so typed settings survive a failed
    // refresh.
    if (status) {
        m_status = status;
        m_form.fillFrom(*status);
        // Must follow fillFrom(), which brings the new rows, and come before formChanged, so that
        // the form and its rows agree when the screen reads them.
        m_rows.setRows(m_form.operatoryRows);
        Q_EMIT formChanged();
    }
    Q_EMIT statusChanged();
    // Looks at this answer, not at m_status, which may still say connected from an earlier one.
    // The schedule is not waited for: statusFinished can come before todayFinished.
    if (status && status->dbConnected)
        spawn(fetchToday());
    Q_EMIT statusFinished();
}

QCoro::Task<> BridgeController::fetchToday() {
    takeTime();
    m_loadingToday = true;
    Q_EMIT scheduleChanged();
    QPointer<BridgeController> self(this);
    const HttpResponse response = co_await PagingApi(m_serverUrl, m_time.timings).bridgeToday();
    if (!self)
        co_return;
    if (!m_open) {
        Q_EMIT todayFinished();
        co_return;
    }
    m_loadingToday = false;
    if (response.status == 200) {
        try {
            // Parsed in full before anything is stored, so a bad answer leaves both the list and
            // its date as they were.
            const TodaySchedule today = TodaySchedule::fromJson(parseJsonBody(response.body));
            m_appointments.setAppointments(today.appointments);
            m_date = today.date;
        } catch (const WireError &) {
            // the list held stays
        }
    }
    // Sent after the model is filled, because appointmentCount and scheduleHeading are read again
    // on this signal.
    Q_EMIT scheduleChanged();
    Q_EMIT todayFinished();
}

QCoro::Task<> BridgeController::_save() {
    takeTime();
    m_saving = true;
    Q_EMIT actionChanged();
    QPointer<BridgeController> self(this);
    const HttpResponse response =
        co_await PagingApi(m_serverUrl, m_time.timings).bridgeConfigure(buildConfigBody(form()));
    if (!self)
        co_return;
    if (!m_open) {
        Q_EMIT saveFinished();
        co_return;
    }
    const int snackMs = int(m_time.timings.bridgeSnack.count());
    if (response.status == 200) {
        Q_EMIT snack(QStringLiteral("Bridge settings saved"), kGreen, snackMs);
        // Waited for, so that the status tab opens with the new state and m_saving covers the
        // reload as well. The controller may go away during this wait too, hence the second check.
        co_await fetchStatus();
        if (!self)
            co_return;
        if (m_open)
            setSelectedTab(0);
    } else if (response.answered()) {
        try {
            const Json answer = parseJsonBody(response.body);
            // A body that isn't an object, or whose detail is missing or null, falls back to the
            // status number. Status 422 with {"detail": "bad port"} gives "Save failed: bad port";
            // with [] it gives "Save failed: 422".
            const auto detail = answer.is_object() ? answer.find("detail") : answer.end();
            const bool hasDetail = answer.is_object() && detail != answer.end() && !detail->is_null();
            Q_EMIT snack(QStringLiteral("Save failed: %1")
                             .arg(hasDetail ? detailText(*detail) : QString::number(response.status)),
                         kRed, snackMs);
        } catch (const WireError &e) {
            Q_EMIT snack(QStringLiteral("Error: %1").arg(QString::fromUtf8(e.what())), kRed, snackMs);
        }
    } else {
        // No answer came at all, so the request's own error is shown.
        Q_EMIT snack(QStringLiteral("Error: %1").arg(response.error), kRed, snackMs);
    }
    if (m_open) {
        m_saving = false;
        Q_EMIT actionChanged();
    }
    Q_EMIT saveFinished();
}

QCoro::Task<> BridgeController::_testConnection() {
    takeTime();
    m_testing = true;
    // The last result goes before the new test starts, so it can't be taken for the new one.
    m_testMessage.clear();
    Q_EMIT actionChanged();
    QPointer<BridgeController> self(this);
    const HttpResponse response =
        co_await PagingApi(m_serverUrl, m_time.timings).bridgeTest(buildConfigBody(form()));
    if (!self)
        co_return;
    if (!m_open) {
        Q_EMIT testFinished();
        co_return;
    }
    if (response.answered()) {
        // Whatever the status, the answer says how the test went.
        try {
            const Json answer = parseJsonBody(response.body);
            Strict::object(answer, "the test answer");
            const auto ok = answer.find("ok");
            const auto message = answer.find("message");
            // Only a JSON true counts as success; a missing ok, the text "true" or the number 1
            // all mean failure.
            m_testOk = ok != answer.end() && ok->is_boolean() && ok->get<bool>();
            m_testMessage = message != answer.end() && message->is_string() ? jsonText(*message) : QString();
        } catch (const WireError &e) {
            m_testOk = false;
            m_testMessage = QStringLiteral("Error: %1").arg(QString::fromUtf8(e.what()));
        }
    } else {
        m_testOk = false;
        m_testMessage = QStringLiteral("Error: %1").arg(response.error);
    }
    // Cleared before actionChanged, so the screen reads the result and the end of the test
    // together.
    m_testing = false;
    Q_EMIT actionChanged();
    Q_EMIT testFinished();
}
