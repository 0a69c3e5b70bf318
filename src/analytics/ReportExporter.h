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
/// share facility; or, with "Save a copy…", written where the user chooses in the platform's save
/// dialog. A failure is reported once as a notice; nothing is retried.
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
    /// Asks where to keep the report; a name ending in ".csv" gets the CSV, any other the PDF.
    Q_INVOKABLE void saveCopy();
    /// The screen has closed: a failure that comes later is not shown.
    Q_INVOKABLE void close() { m_open = false; }

  Q_SIGNALS:
    void analyticsChanged();
    /// A failure to show: "CSV export failed: {error}" or "PDF export failed: {error}".
    void failed(const QString &text);
    /// An export has done all it does; the file's path, or "" when it failed.
    void exportFinished(const QString &path);
    /// A copy was saved where the user chose.
    void saved(const QString &path);

  private:
    QCoro::Task<> _exportCsv();
    QCoro::Task<> _exportPdf();
    QCoro::Task<> _saveCopy();
    struct Format {
        QString kind; // "CSV" or "PDF", as the failure notice names it
        QString extension;
        QString mimeType;
        bool withText = false; // the share facility gets "Mendora Analytics — {stamp}"
        std::function<QByteArray(const Json &, const QString &)> build;
    };
    static Format csvFormat();
    static Format pdfFormat();
    /// Builds the file's bytes from the summary and the stamp and writes them: to `target`, or to
    /// the temporary folder and then handed to the share facility when `target` is "".
    QCoro::Task<> exportAs(Format format, QString stamp, QString target);
    [[nodiscard]] QString folder() const;
    [[nodiscard]] QDateTime now();

    QPointer<AnalyticsController> m_analytics;
    const TimeContext *m_timeSource = nullptr;
    QString m_folder;
    bool m_open = true;
};
