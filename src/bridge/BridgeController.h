#pragma once

#include "bridge/BridgeData.h"
#include "bridge/BridgeModels.h"
#include "core/TimeContext.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// @brief The OpenDental Bridge screen: the bridge's status and today's schedule as the paging
/// server reports them, and the settings form that configures or tests the server's bridge. Nothing
/// is kept here: the form is filled from each status and sent whole.
class BridgeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)

    // The status tab.
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(bool configured READ configured NOTIFY statusChanged)
    Q_PROPERTY(bool dbConnected READ dbConnected NOTIFY statusChanged)
    /// "connected", "failed", "notConfigured", or "" with no status held.
    Q_PROPERTY(QString connection READ connection NOTIFY statusChanged)
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY statusChanged)
    /// The card's key–value lines: [{key, value}].
    Q_PROPERTY(QVariantList detailLines READ detailLines NOTIFY statusChanged)
    /// The driver's error under the state line, "" when none is shown.
    Q_PROPERTY(QString connectionError READ connectionError NOTIFY statusChanged)
    /// The text of the "Database Connection" box.
    Q_PROPERTY(QString failureText READ failureText NOTIFY statusChanged)
    Q_PROPERTY(bool loadingToday READ loadingToday NOTIFY scheduleChanged)
    Q_PROPERTY(QString scheduleHeading READ scheduleHeading NOTIFY scheduleChanged)
    Q_PROPERTY(int appointmentCount READ appointmentCount NOTIFY scheduleChanged)
    Q_PROPERTY(AppointmentListModel *appointments READ appointments CONSTANT)

    // The configure tab.
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY formChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY formChanged)
    Q_PROPERTY(QString database READ database WRITE setDatabase NOTIFY formChanged)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY formChanged)
    Q_PROPERTY(bool showProvider READ showProvider WRITE setShowProvider NOTIFY formChanged)
    Q_PROPERTY(bool autoAlertOnSeated READ autoAlertOnSeated WRITE setAutoAlertOnSeated NOTIFY formChanged)
    Q_PROPERTY(
        bool autoClearOnComplete READ autoClearOnComplete WRITE setAutoClearOnComplete NOTIFY formChanged)
    Q_PROPERTY(bool tls READ tls WRITE setTls NOTIFY formChanged)
    Q_PROPERTY(bool tlsVerifyHost READ tlsVerifyHost WRITE setTlsVerifyHost NOTIFY formChanged)
    /// Which authority the database's certificate is checked against, in words.
    Q_PROPERTY(QString tlsCaSummary READ tlsCaSummary NOTIFY formChanged)
    Q_PROPERTY(bool hasTlsCa READ hasTlsCa NOTIFY formChanged)
    Q_PROPERTY(OperatoryRowModel *operatoryRows READ operatoryRows CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY actionChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY actionChanged)
    Q_PROPERTY(QString testMessage READ testMessage NOTIFY actionChanged)
    Q_PROPERTY(bool testOk READ testOk NOTIFY actionChanged)

  public:
    explicit BridgeController(QObject *parent = nullptr);

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool hasStatus() const { return m_status.has_value(); }
    [[nodiscard]] bool configured() const { return m_status && m_status->configured; }
    [[nodiscard]] bool dbConnected() const { return m_status && m_status->dbConnected; }
    [[nodiscard]] QString connection() const;
    [[nodiscard]] QString connectionText() const;
    [[nodiscard]] QVariantList detailLines() const;
    [[nodiscard]] QString connectionError() const;
    [[nodiscard]] QString failureText() const;
    [[nodiscard]] bool loadingToday() const { return m_loadingToday; }
    [[nodiscard]] QString scheduleHeading() const;
    [[nodiscard]] int appointmentCount() const { return m_appointments.rowCount(); }
    [[nodiscard]] AppointmentListModel *appointments() { return &m_appointments; }
    [[nodiscard]] const std::optional<BridgeData::BridgeStatus> &status() const { return m_status; }

    [[nodiscard]] QString host() const { return m_form.host; }
    void setHost(const QString &v) { setField(m_form.host, v); }
    [[nodiscard]] QString port() const { return m_form.port; }
    void setPort(const QString &v) { setField(m_form.port, v); }
    [[nodiscard]] QString database() const { return m_form.database; }
    void setDatabase(const QString &v) { setField(m_form.database, v); }
    [[nodiscard]] QString user() const { return m_form.user; }
    void setUser(const QString &v) { setField(m_form.user, v); }
    [[nodiscard]] QString password() const { return m_form.password; }
    void setPassword(const QString &v) { setField(m_form.password, v); }
    [[nodiscard]] bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool v) { setField(m_showPassword, v); }
    [[nodiscard]] bool showProvider() const { return m_form.showProvider; }
    void setShowProvider(bool v) { setField(m_form.showProvider, v); }
    [[nodiscard]] bool autoAlertOnSeated() const { return m_form.autoAlertOnSeated; }
    void setAutoAlertOnSeated(bool v) { setField(m_form.autoAlertOnSeated, v); }
    [[nodiscard]] bool autoClearOnComplete() const { return m_form.autoClearOnComplete; }
    void setAutoClearOnComplete(bool v) { setField(m_form.autoClearOnComplete, v); }
    [[nodiscard]] bool tls() const { return m_form.tls; }
    void setTls(bool v) { setField(m_form.tls, v); }
    [[nodiscard]] bool tlsVerifyHost() const { return m_form.tlsVerifyHost; }
    void setTlsVerifyHost(bool v) { setField(m_form.tlsVerifyHost, v); }
    [[nodiscard]] QString tlsCaSummary() const;
    [[nodiscard]] bool hasTlsCa() const { return !m_form.tlsCa.isEmpty(); }
    [[nodiscard]] OperatoryRowModel *operatoryRows() { return &m_rows; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool testing() const { return m_testing; }
    [[nodiscard]] QString testMessage() const { return m_testMessage; }
    [[nodiscard]] bool testOk() const { return m_testOk; }
    /// The form as it would be sent.
    [[nodiscard]] BridgeData::ConfigForm form() const;

    /// For a controller built in C++; one built by QML takes its engine's. Set before open().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// The screen has opened: the status, and through it today's schedule.
    Q_INVOKABLE void open();
    /// The title bar's refresh: the status, and the schedule at once when the database was connected.
    Q_INVOKABLE void refresh();
    /// The schedule heading's "Refresh".
    Q_INVOKABLE void refreshToday();
    Q_INVOKABLE void save();
    Q_INVOKABLE void testConnection();
    /// Asks for the authority's certificate file and takes it when it holds one.
    Q_INVOKABLE void chooseTlsCa();
    Q_INVOKABLE void clearTlsCa() { setField(m_form.tlsCa, QString()); }
    Q_INVOKABLE void addOperatory() { m_rows.append(); }
    Q_INVOKABLE void removeOperatory(int row) { m_rows.remove(row); }
    /// The screen has closed: answers that arrive later change nothing.
    Q_INVOKABLE void close() { m_open = false; }

    QCoro::Task<> fetchStatus();
    QCoro::Task<> fetchToday();

  Q_SIGNALS:
    void serverUrlChanged();
    void selectedTabChanged();
    void statusChanged();
    void scheduleChanged();
    void formChanged();
    void actionChanged();
    /// A message at the bottom of the window.
    void snack(const QString &text, const QColor &color, int milliseconds);
    // Each request has done all it does, whatever its outcome.
    void statusFinished();
    void todayFinished();
    void saveFinished();
    void testFinished();
    void tlsCaChosen();

  private:
    QCoro::Task<> _save();
    QCoro::Task<> _testConnection();
    QCoro::Task<> _chooseTlsCa();
    template <typename T>
    void setField(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        Q_EMIT formChanged();
    }
    void takeTime();

    QString m_serverUrl;
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    bool m_timeTaken = false;
    bool m_open = true;
    int m_selectedTab = 0;

    std::optional<BridgeData::BridgeStatus> m_status;
    int m_statusRequests = 0;
    bool m_loading = true;
    bool m_loadingToday = false;
    QString m_date;
    AppointmentListModel m_appointments;

    BridgeData::ConfigForm m_form; // its operatory rows live in m_rows
    OperatoryRowModel m_rows;
    bool m_showPassword = false;
    bool m_saving = false;
    bool m_testing = false;
    QString m_testMessage;
    bool m_testOk = false;
};
