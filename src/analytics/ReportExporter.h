#pragma once

#include "core/TimeContext.h"
#include "net/WireReaders.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AnalyticsController;

/// @brief "Export as CSV" and "Export as PDF": the summary the analytics screen holds, written to
/// the user's temporary folder as mendora_analytics_{stamp}.csv or .pdf and handed to the platform's
/// share facility. A failure is reported once as a notice; nothing is retried.
class ReportExporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AnalyticsController *analytics READ analytics WRITE setAnalytics NOTIFY analyticsChanged)

  public:
    explicit ReportExporter(QObject *parent = nullptr);

    [[nodiscard]] AnalyticsController *analytics() const { return m_analytics; }
    void setAnalytics(AnalyticsController *analytics);
    /// For an exporter built in C++; one built by QML takes its engine's.
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }
    /// The folder written to instead of the platform's temporary folder (which is asked each time).
    void setFolder(const QString &folder) { m_folder = folder; }

    Q_INVOKABLE void exportCsv();
    Q_INVOKABLE void exportPdf();
    /// The screen has closed: a failure that comes later is not shown.
    Q_INVOKABLE void close() { m_open = false; }

    QCoro::Task<> _exportCsv();
    QCoro::Task<> _exportPdf();

  Q_SIGNALS:
    void analyticsChanged();
    /// A failure to show: "CSV export failed: {error}" or "PDF export failed: {error}".
    void failed(const QString &text);
    /// An export has done all it does; the file's path, or "" when it failed.
    void exportFinished(const QString &path);

  private:
    /// Builds the file's bytes from the summary and the stamp, writes them and hands the file on.
    QCoro::Task<> exportAs(QString kind, QString extension, QString mimeType, bool withText,
                           std::function<QByteArray(const Json &, const QString &)> build);
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QDateTime now();

    QPointer<AnalyticsController> m_analytics;
    const TimeContext *m_timeSource = nullptr;
    QString m_folder;
    bool m_open = true;
};
