#include "analytics/ReportExport.h"

#include "analytics/AnalyticsFormat.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace ReportExport {

QString stamp(const QDateTime &local) {
    // The cut to 19 characters drops a zone suffix such as "Z". The colons go because the stamp
    // becomes part of a file name, where Windows does not allow them.
    return local.toString(Qt::ISODate).replace(u':', u'-').left(19);
}

QString filePath(const QString &folder, const QString &stamp, const QString &extension) {
    return QStringLiteral("%1/mendora_analytics_%2.%3").arg(folder, stamp, extension);
}

namespace {
/// The array under key; a summary without it cannot be exported.
const Json &array(const Json &summary, const char *key) {
    const auto it = summary.find(key);
    if (it == summary.end() || !it->is_array())
        throw WireError(std::string("the summary has no \"") + key + "\" list");
    return *it;
}

/// A member printed as the summary holds it: "null" when missing or null.
QString value(const Json &map, const char *key) {
    if (!map.is_object())
        return QStringLiteral("null");
    const auto it = map.find(key);
    return it == map.end() ? QStringLiteral("null") : AnalyticsFormat::printed(*it);
}

/// A count with its fallback of 0 when the summary leaves it out.
QString countOr0(const Json &summary, const char *key) {
    const auto it = summary.find(key);
    return it == summary.end() || it->is_null() ? QStringLiteral("0") : AnalyticsFormat::printed(*it);
}

QString csvField(const Json &map, const char *key) {
    QString field = value(map, key);
    const auto it = map.is_object() ? map.find(key) : map.end();
    const bool isText = it != map.end() && it->is_string();
    // A spreadsheet runs a cell that starts with one of these as a formula (a TAB or CR before one
    // as well): kept as text.
    if (isText && !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field;
}

/// A room's seconds under key: 0 when missing or null, none when not a number.
std::optional<double> seconds(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        return std::nullopt;
    return it->get<double>();
}
} // namespace

QByteArray csv(const Json &summary, const QString &stamp) {
    if (!summary.is_object())
        throw WireError("the summary is not a JSON object");
    const Json &rooms = array(summary, "pages_per_room");
    const Json &trend = array(summary, "daily_trend");
    const Json &types = array(summary, "by_type");
    const Json &responses = array(summary, "avg_response_seconds");
    const Json &insights = array(summary, "insights");

    QStringList lines{QStringLiteral("Mendora Analytics Report"),
                      QStringLiteral("Generated,") + stamp,
                      QString(),
                      QStringLiteral("=== SUMMARY ==="),
                      QStringLiteral("Pages Today,") + countOr0(summary, "today"),
                      QStringLiteral("Pages This Week,") + countOr0(summary, "this_week"),
                      QString()};
    const auto section = [&lines](const char *heading, const char *columns, const Json &rows,
                                  std::initializer_list<const char *> keys) {
        lines << QString::fromLatin1(heading) << QString::fromLatin1(columns);
        for (const Json &row : rows) {
            QStringList fields;
            for (const char *key : keys)
                fields << csvField(row, key);
            lines << fields.join(u',');
        }
        lines << QString();
    };
    section("=== PAGES PER ROOM ===", "Room,Count", rooms, {"name", "count"});
    section("=== DAILY TREND ===", "Date,Pages", trend, {"day", "count"});
    section("=== ALERT TYPE BREAKDOWN ===", "Alert Type,Count", types, {"label", "count"});
    section("=== AVG RESPONSE TIME BY ROOM ===", "Room,Avg Seconds,Total Acked", responses,
            {"name", "avg_seconds", "total"});
    if (summary.contains("median_on_my_way_seconds")) // a server that answers "On my way"
        section("=== MEDIAN TIME TO ON MY WAY BY ROOM ===", "Room,Median Seconds,Answered",
                array(summary, "median_on_my_way_seconds"), {"name", "median_seconds", "answered"});
    lines << QStringLiteral("=== AI INSIGHTS ===");
    for (const Json &insight : insights) {
        Json holder{{"text", insight}};
        lines << csvField(holder, "text");
    }
    // The byte-order mark tells Excel the file is UTF-8: without it, it reads "–" and accents as
    // their bytes in the system's code page.
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &line : lines)
        out += line.toUtf8() + '\n';
    return out;
}

namespace {
// The document is laid out in pixels of 96 per inch, which printing scales to the page; sizes are
// given in points and converted.
constexpr qreal kPixelsPerPoint = 96.0 / 72.0;
// 12 points become 16 pixels.
qreal pt(qreal points) {
    return points * kPixelsPerPoint;
}

// Built once and used for both laying out and printing.
const QPageLayout &a4() {
    static const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(32, 32, 32, 32), QPageLayout::Point);
    return layout;
}

// Appends to the document from top to bottom. Each method leaves the cursor where the next one
// goes on, so the order of calls is the order on the page. The base font supplies the family; size
// and weight are set for each piece of text.
struct Writer {
    QTextCursor cursor;
    QFont base;

    QTextCharFormat font(qreal points, bool bold) const {
        QTextCharFormat f;
        QFont font = base;
        font.setPointSizeF(points);
        font.setBold(bold);
        f.setFont(font);
        return f;
    }
    void paragraph(const QString &text, qreal points, bool bold, qreal gapAfter, bool first = false) {
        QTextBlockFormat block;
        block.setBottomMargin(pt(gapAfter));
        // A new document already holds one empty block. The first paragraph takes it over, because
        // inserting another would leave a blank line at the top of the page.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        // The block's own character format gives height to a paragraph without text, which the
        // spacer after the insights depends on.
        cursor.setBlockCharFormat(font(points, bold));
        cursor.insertText(text, font(points, bold));
    }
    void heading(const QString &text) { paragraph(text, 12, true, 6); }
    void table(const QStringList &header, const QList<QStringList> &rows) {
        QTextTableFormat format;
        format.setBorder(pt(0.4)); // cell and table borders meet: together a thin line
        format.setBorderBrush(Qt::black);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(false);
        format.setCellSpacing(0);
        format.setCellPadding(pt(3));
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(1); // repeated on a new page when a table breaks
        format.setBottomMargin(pt(16));
        // The extra row is for the header, so the data starts at row 1. The header also fixes the
        // number of columns, and no row may have more cells than that. An empty list gives a table
        // with the header alone.
        QTextTable *table = cursor.insertTable(int(rows.size()) + 1, int(header.size()), format);
        const auto fill = [&](int row, const QStringList &cells, bool bold) {
            for (int column = 0; column < cells.size(); ++column) {
                QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
                cell.insertText(cells.at(column), font(10, bold));
            }
        };
        fill(0, header, true);
        for (int row = 0; row < rows.size(); ++row)
            fill(row + 1, rows.at(row), false);
        // The cursor has to leave the table: from the last cell, the next block is the one after
        // the table. Without this move the next heading would be written inside that cell.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
    }
};

// The cells follow the order of the keys, which must match the header handed to table(). A missing
// member becomes "null", as in the CSV.
QList<QStringList> rows(const Json &list, std::initializer_list<const char *> keys) {
    QList<QStringList> out;
    for (const Json &row : list) {
        QStringList cells;
        for (const char *key : keys)
            cells << value(row, key);
        out << cells;
    }
    return out;
}
} // namespace

std::unique_ptr<QTextDocument> pdfDocument(const Json &summary, const QString &stamp) {
    if (!summary.is_object())
        throw WireError("the summary is not a JSON object");
    const Json &rooms = array(summary, "pages_per_room");
    const Json &types = array(summary, "by_type");
    const Json &responses = array(summary, "avg_response_seconds");
    const Json &insights = array(summary, "insights");
    const Json &trend = array(summary, "daily_trend");

    auto document = std::make_unique<QTextDocument>();
    // A4 is 595 × 842 points; less 32 on each side that leaves 531 × 778, which is 708 × 1037.3 in
    // the document's pixels.
    document->setDocumentMargin(0); // the page's 32-point margins are the writer's
    // Laid out as pages of the printed area: printing then keeps these breaks and adds no margins.
    document->setPageSize(a4().paintRect(QPageLayout::Point).size() * kPixelsPerPoint);
    Writer w{QTextCursor(document.get()), document->defaultFont()};
    // Only this call passes true for first, and it must stay the first one made.
    w.paragraph(QStringLiteral("Mendora Analytics Report"), 18, true, 4, true);
    w.paragraph(QStringLiteral("Generated: ") + stamp, 9, false, 16);
    w.heading(QStringLiteral("Summary"));
    w.table({QStringLiteral("Metric"), QStringLiteral("Value")},
            {{QStringLiteral("Pages Today"), countOr0(summary, "today")},
             {QStringLiteral("Pages This Week"), countOr0(summary, "this_week")}});
    w.heading(QStringLiteral("Pages by Room"));
    w.table({QStringLiteral("Room"), QStringLiteral("Pages")}, rows(rooms, {"name", "count"}));
    w.heading(QStringLiteral("Alert Type Breakdown"));
    w.table({QStringLiteral("Alert Type"), QStringLiteral("Count")}, rows(types, {"label", "count"}));
    // A room's time per row: its name, the seconds under secondsKey as the screen writes them, a count.
    const auto timesTable = [&w](const Json &list, const char *secondsKey, const char *countKey,
                                 const QString &heading, const QStringList &columns) {
        // An empty list drops the heading along with the table, unlike the sections written above,
        // which keep their header row.
        if (list.empty())
            return;
        QList<QStringList> lines;
        for (const Json &row : list) {
            const auto time = seconds(row, secondsKey);
            // The PDF has to format the time, so a value that is not a number ends the whole
            // report with an error. The CSV prints such a value as it is. A missing or null one
            // counts as 0 seconds.
            if (!time)
                throw WireError(std::string("a room's \"") + secondsKey + "\" is not a number");
            lines << QStringList{value(row, "name"), AnalyticsFormat::secondsTruncating(*time),
                                 value(row, countKey)};
        }
        w.heading(heading);
        w.table(columns, lines);
    };
    timesTable(responses, "avg_seconds", "total", QStringLiteral("Avg Response Time by Room"),
               {QStringLiteral("Room"), QStringLiteral("Avg Response"), QStringLiteral("Total Acked")});
    if (summary.contains("median_on_my_way_seconds")) // a server that answers "On my way"
        timesTable(array(summary, "median_on_my_way_seconds"), "median_seconds", "answered",
                   QStringLiteral("Median Time to \"On my way\" by Room"),
                   {QStringLiteral("Room"), QStringLiteral("Median"), QStringLiteral("Answered")});
    if (!insights.empty()) {
        w.heading(QStringLiteral("AI Insights"));
        for (const Json &insight : insights)
            w.paragraph(QStringLiteral("• ") + AnalyticsFormat::printed(insight), 10, false, 4);
        // An empty 4-point paragraph with 12 points below it sets the insights apart from the next
        // heading, as they have no table margin to do so.
        w.paragraph(QString(), 4, false, 12);
    }
    w.heading(QStringLiteral("Daily Trend (Last 14 Days)"));
    w.table({QStringLiteral("Date"), QStringLiteral("Pages")}, rows(trend, {"day", "count"}));
    return document;
}

QByteArray renderPdf(QTextDocument &document) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before bytes is returned, so the result is taken
        // only when the writer has finished with the buffer.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(a4());
        writer.setCreator(QStringLiteral("Mendora"));
        writer.setTitle(QStringLiteral("Mendora Analytics Report"));
        document.print(&writer);
    }
    return bytes;
}

} // namespace ReportExport
