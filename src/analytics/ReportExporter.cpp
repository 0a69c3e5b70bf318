#include "analytics/ReportExporter.h"

#include "analytics/AnalyticsController.h"
#include "analytics/ReportExport.h"
#include "core/Spawn.h"
#include "platform/FileSharer.h"
#include "ui/QmlTimeContext.h"

#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>

ReportExporter::ReportExporter(QObject *parent) : QObject(parent) {}

void ReportExporter::setAnalytics(AnalyticsController *analytics) {
    if (analytics == m_analytics)
        return;
    m_analytics = analytics;
    Q_EMIT analyticsChanged();
}

void ReportExporter::exportCsv() {
    spawn(_exportCsv());
}

void ReportExporter::exportPdf() {
    spawn(_exportPdf());
}

QString ReportExporter::folder() const {
    return m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : m_folder;
}

QDateTime ReportExporter::now() {
    const TimeContext time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    return time.now();
}

namespace {
/// Writes the bytes to the path, replacing a file of the same name; the error's text, or "".
QString write(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}
} // namespace

QCoro::Task<> ReportExporter::_exportCsv() {
    const QString stamp = ReportExport::stamp(now());
    QString path;
    QString error;
    try {
        const QByteArray text = ReportExport::csv(m_analytics ? m_analytics->summary() : Json(), stamp);
        const QString dir = folder();
        if (dir.isEmpty())
            throw WireError("no temporary folder");
        path = ReportExport::filePath(dir, stamp, QStringLiteral("csv"));
        error = write(path, text);
    } catch (const WireError &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
        QPointer<ReportExporter> self(this);
        error = co_await FileSharer::current().share(path, QStringLiteral("text/csv"),
                                                     QStringLiteral("Mendora Analytics — ") + stamp);
        if (!self)
            co_return;
    }
    finish(QStringLiteral("CSV"), path, error);
}

QCoro::Task<> ReportExporter::_exportPdf() {
    const QString stamp = ReportExport::stamp(now());
    QString path;
    QString error;
    try {
        auto document = ReportExport::pdfDocument(m_analytics ? m_analytics->summary() : Json(), stamp);
        const QString dir = folder();
        if (dir.isEmpty())
            throw WireError("no temporary folder");
        path = ReportExport::filePath(dir, stamp, QStringLiteral("pdf"));
        const QByteArray bytes = ReportExport::renderPdf(*document);
        if (bytes.isEmpty())
            throw WireError("the report could not be rendered");
        error = write(path, bytes);
    } catch (const WireError &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
        QPointer<ReportExporter> self(this);
        error = co_await FileSharer::current().share(path, QStringLiteral("application/pdf"), QString());
        if (!self)
            co_return;
    }
    finish(QStringLiteral("PDF"), path, error);
}

void ReportExporter::finish(const QString &kind, const QString &path, const QString &error) {
    if (!error.isEmpty() && m_open)
        Q_EMIT failed(QStringLiteral("%1 export failed: %2").arg(kind, error));
    Q_EMIT exportFinished(error.isEmpty() ? path : QString());
}
