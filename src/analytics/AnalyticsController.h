#pragma once

#include "core/TimeContext.h"
#include "net/WireReaders.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// @brief Analytics & Insights: the server's summary, loaded when the screen opens, on Refresh or
/// Retry, and every two minutes while it is shown. A failed load shows its error and keeps the last
/// summary, which the export still uses.
class AnalyticsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The error view's text, "" when there is none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    /// The report as it is drawn (see AnalyticsReport): the last summary's cards, texts and charts.
    Q_PROPERTY(QVariantMap report READ report NOTIFY changed)
    /// The bar of the pages-per-room chart under the pointer (or chosen with the arrow keys), -1
    /// for none.
    Q_PROPERTY(int touchedIndex READ touchedIndex WRITE setTouchedIndex NOTIFY touchedIndexChanged)

  public:
    explicit AnalyticsController(QObject *parent = nullptr);

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasData() const { return m_hasData; }
    [[nodiscard]] QVariantMap report() const { return m_report; }
    [[nodiscard]] int touchedIndex() const { return m_touchedIndex; }
    void setTouchedIndex(int index);
    /// The last summary received, as the server sent it.
    [[nodiscard]] const Json &summary() const { return m_summary; }

    /// For a controller built in C++; one built by QML takes its engine's. Set before open().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// The screen opened: load now and every two minutes.
    Q_INVOKABLE void open();
    /// Refresh and Retry: the loading view until the answer.
    Q_INVOKABLE void refresh();
    /// The screen has closed: no more reloads, and a load that ends later changes nothing.
    Q_INVOKABLE void close();

    QCoro::Task<> load();

  Q_SIGNALS:
    void serverUrlChanged();
    void changed();
    void touchedIndexChanged();
    /// A load has done all it does, whatever its outcome (one overtaken by a later load does nothing).
    void loadFinished();

  private:
    QString m_serverUrl;
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    QTimer m_refresh;
    Json m_summary;
    bool m_hasData = false;
    QVariantMap m_report;
    int m_touchedIndex = -1;
    bool m_loading = true;
    QString m_error;
    bool m_open = false;
    int m_loadsStarted = 0; // only the latest load's answer is shown
};
