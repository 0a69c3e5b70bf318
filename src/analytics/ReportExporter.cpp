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
    const QString kind = QStringLiteral("CSV"), extension = QStringLiteral("csv"), type = QStringLiteral("text/csv");
    std::function<QByteArray(const Json &, const QString &)> build = ReportExport::csv;
    return exportAs(kind, extension, type, true, std::move(build));
}

QCoro::Task<> ReportExporter::_exportPdf() {
    const QString kind = QStringLiteral("PDF"), extension = QStringLiteral("pdf"),
                  type = QStringLiteral("application/pdf");
    std::function<QByteArray(const Json &, const QString &)> build = [](const Json &summary, const QString &stamp) {
        auto document = ReportExport::pdfDocument(summary, stamp);
        QByteArray bytes = ReportExport::renderPdf(*document);
        if (bytes.isEmpty())
            throw WireError("the report could not be rendered");
        return bytes;
    };
    return exportAs(kind, extension, type, false, std::move(build));
}

QCoro::Task<> ReportExporter::exportAs(QString kind, QString extension, QString mimeType, bool withText,
                                       std::function<QByteArray(const Json &, const QString &)> build) {
    const QString stamp = ReportExport::stamp(now());
    QString path;
    QString error;
    try {
        // Built before anything is written: a summary the report cannot read leaves no file behind.
        const QByteArray bytes = build(m_analytics ? m_analytics->summary() : Json(), stamp);
        const QString dir = folder();
        if (dir.isEmpty())
            throw WireError("no temporary folder");
        path = ReportExport::filePath(dir, stamp, extension);
        error = write(path, bytes);
    } catch (const WireError &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) {
        QPointer<ReportExporter> self(this);
        const QString text = withText ? QStringLiteral("Mendora Analytics — ") + stamp : QString();
        error = co_await FileSharer::current().share(path, mimeType, text);
        if (!self)
            co_return;
    }
    if (!error.isEmpty() && m_open)
        Q_EMIT failed(QStringLiteral("%1 export failed: %2").arg(kind, error));
    Q_EMIT exportFinished(error.isEmpty() ? path : QString());
}
