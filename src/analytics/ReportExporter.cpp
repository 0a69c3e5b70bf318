/*
 * Runs an export from the user's request to the closing signal. The invokable methods spawn
 * coroutines that take a stamp, pick a Format and end in exportAs(), which builds the bytes,
 * writes the file, shares it when no target was chosen, and emits the outcome. Waiting for the
 * save dialog or the share facility can outlast this object, so after those waits a QPointer is
 * checked before any member is used.
 */
#include "analytics/ReportExporter.h"

#include "analytics/AnalyticsController.h"
#include "analytics/ReportExport.h"
#include "core/Spawn.h"
#include "platform/FileSharer.h"
#include "ui/QmlTimeContext.h"

#include <QFileInfo>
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

void ReportExporter::saveCopy() {
    spawn(_saveCopy());
}

QString ReportExporter::folder() const {
    // The platform may have no such location and return an empty string, which exportAs() turns
    // into a failure.
    return m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : m_folder;
}

QDateTime ReportExporter::now() {
    // The time source is borrowed, not owned: whoever sets it must keep it alive for as long as
    // exports are started.
    const TimeContext time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    return time.now();
}

namespace {
/// Writes the bytes to the path, replacing a file of the same name; the error's text, or "".
QString write(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}
} // namespace

ReportExporter::Format ReportExporter::csvFormat() {
    return {QStringLiteral("CSV"), QStringLiteral("csv"), QStringLiteral("text/csv"), true,
            ReportExport::csv};
}

ReportExporter::Format ReportExporter::pdfFormat() {
    return {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("application/pdf"), false,
            [](const Json &summary, const QString &stamp) {
                auto document = ReportExport::pdfDocument(summary, stamp);
                QByteArray bytes = ReportExport::renderPdf(*document);
                // Empty output is raised as a WireError, so it reaches the user by the same path
                // as an unreadable summary.
                if (bytes.isEmpty())
                    throw WireError("the report could not be rendered");
                return bytes;
            }};
}

// Takes the time once, so the stamp in the file's name is also the one inside it.
QCoro::Task<> ReportExporter::_exportCsv() {
    const QString stamp = ReportExport::stamp(now());
    return exportAs(csvFormat(), stamp, QString());
}

QCoro::Task<> ReportExporter::_exportPdf() {
    const QString stamp = ReportExport::stamp(now());
    return exportAs(pdfFormat(), stamp, QString());
}

QCoro::Task<> ReportExporter::_saveCopy() {
    QPointer<ReportExporter> self(this);
    // Taken before the dialog opens, so the report bears the time of the request. The summary is
    // read only after the user has chosen.
    const QString stamp = ReportExport::stamp(now());
    const QString suggested =
        QFileInfo(ReportExport::filePath(QString(), stamp, QStringLiteral("pdf"))).fileName();
    const QStringList filters{QStringLiteral("PDF report (*.pdf)"), QStringLiteral("CSV data (*.csv)")};
    const QString target = co_await FileSharer::current().chooseSavePath(suggested, filters);
    if (!self)
        co_return;
    if (target.isEmpty()) { // cancelled: nothing written, nothing to tell
        Q_EMIT exportFinished(QString());
        co_return;
    }
    // The typed name decides, not the chosen filter, and case is ignored: "report.CSV" gets the
    // CSV, a name without a suffix the PDF.
    const bool csv = QFileInfo(target).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    co_await exportAs(csv ? csvFormat() : pdfFormat(), stamp, target);
}

// The parameters are taken by value because they must live in the coroutine's frame while it waits
// for the share facility.
QCoro::Task<> ReportExporter::exportAs(Format format, QString stamp, QString target) {
    QString path;
    QString error;
    // Without an analytics object a null JSON value is passed, which both builders refuse, so this
    // ends as an ordinary failure.
    try {
        // Built before anything is written: a summary the report cannot read leaves no file behind.
        const QByteArray bytes = format.build(m_analytics ? m_analytics->summary() : Json(), stamp);
        if (target.isEmpty()) {
            const QString dir = folder();
            if (dir.isEmpty())
                throw WireError("no temporary folder");
            path = ReportExport::filePath(dir, stamp, format.extension);
        } else {
            path = target;
        }
        error = write(path, bytes);
    } catch (const WireError &e) {
        error = QString::fromUtf8(e.what());
    }
    QPointer<ReportExporter> self(this);
    if (error.isEmpty() && target.isEmpty()) {
        const QString text = format.withText ? QStringLiteral("Mendora Analytics — ") + stamp : QString();
        error = co_await FileSharer::current().share(path, format.mimeType, text);
        if (!self)
            co_return;
    }
    // close() silences the two notices, but exportFinished below is still emitted. Its path is ""
    // after a failed share too, even though the file has been written.
    if (!error.isEmpty() && m_open)
        Q_EMIT failed(QStringLiteral("%1 export failed: %2").arg(format.kind, error));
    if (error.isEmpty() && !target.isEmpty() && m_open)
        Q_EMIT saved(path);
    Q_EMIT exportFinished(error.isEmpty() ? path : QString());
}
