#pragma once

#include "net/WireReaders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class QTextDocument;

/// @brief The analytics report as files: the CSV and the PDF of the summary the screen holds, their
/// stamp and their names. Nothing is asked of the server.
namespace ReportExport {

/// The local time as ISO 8601 with every ":" made "-", cut to 19 characters: "2025-03-07T14-05-09".
QString stamp(const QDateTime &local);
/// "{folder}/mendora_analytics_{stamp}.{extension}".
QString filePath(const QString &folder, const QString &stamp, const QString &extension);

/// @brief The CSV text, one line feed after every line. Values are printed as the summary holds
/// them ("null" when missing), and a field that holds a comma, a double quote or a line break is
/// quoted with its quotes doubled (RFC 4180), so a room named "Op 1, North" stays in its column; a
/// text that a spreadsheet would run as a formula (=, +, - or @ first) gets a leading "'".
/// Throws WireError when the summary lacks an array that the report reads.
QByteArray csv(const Json &summary, const QString &stamp);

/// @brief The PDF report laid out as a document (title, stamp, the tables and the insights), ready
/// to flow across A4 pages. Throws WireError like csv().
std::unique_ptr<QTextDocument> pdfDocument(const Json &summary, const QString &stamp);
/// The document rendered on A4 portrait pages with 32-point margins.
QByteArray renderPdf(QTextDocument &document);

} // namespace ReportExport
