#include "analytics/AnalyticsController.h"

#include "analytics/AnalyticsReport.h"
#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>

AnalyticsController::AnalyticsController(QObject *parent) : QObject(parent) {
    // A timed reload replaces the report or the error without a loading view in between.
    connect(&m_refresh, &QTimer::timeout, this, [this] { spawn(load()); });
}

// Does not reload by itself; the next load uses the new address.
void AnalyticsController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

void AnalyticsController::setTouchedIndex(int index) {
    if (index == m_touchedIndex)
        return;
    m_touchedIndex = index;
    Q_EMIT touchedIndexChanged();
}

void AnalyticsController::open() {
    // A copy, taken anew at each open(), so it has to be in place before the timer and the load
    // use its timings.
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    m_open = true;
    m_loading = true;
    setTouchedIndex(-1);
    Q_EMIT changed();
    m_refresh.start(m_time.timings.analyticsRefresh);
    spawn(load());
}

void AnalyticsController::refresh() {
    m_loading = true;
    Q_EMIT changed();
    spawn(load());
}

void AnalyticsController::close() {
    m_open = false;
    m_refresh.stop();
}

QCoro::Task<> AnalyticsController::load() {
    QPointer<AnalyticsController> self(this);
    const int load = ++m_loadsStarted;
    const HttpResponse response = co_await PagingApi(m_serverUrl, m_time.timings).analyticsSummary();
    if (!self)
        co_return;
    // A Refresh during a timed reload (or the other way round): the older answer may come last.
    if (!m_open || load != m_loadsStarted) {
        Q_EMIT loadFinished();
        co_return;
    }
    if (const auto failure = PagingApi::failureText(response)) {
        m_error = *failure;
    } else {
        try {
            Json summary = parseJsonBody(response.body);
            if (!summary.is_object())
                throw WireError("the summary is not a JSON object");
            m_summary = std::move(summary);
            m_report = AnalyticsReport::build(m_summary);
            m_hasData = true;
            setTouchedIndex(-1); // the bars may be others now
            m_error.clear();
        } catch (const WireError &e) {
            m_error = QStringLiteral("Cannot reach server: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT loadFinished();
}
