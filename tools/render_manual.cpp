// Renders the user manual from its Markdown source into the PDF the help screen opens, so the
// manual always matches the build: render_manual <manual.md> <output.pdf> <version>
//
// Screenshots are drawn at their own size: an image's pixels per inch (its PNG's resolution, 96 when
// it names none) say how large it is on paper, so text in a screenshot is printed as large as it
// was on the screen. Only a picture of at least 1,000 pixels across may be narrowed to the page,
// and by a quarter at most; anything that would print smaller is refused, so that no screenshot's
// text becomes too small to read: crop it to the part being explained (docs/manual/screenshots.py).
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <algorithm>
#include <cstdio>

namespace {
// The document is laid out in units of 1/96 inch; printing scales them to the page.
constexpr qreal kUnitsPerInch = 96.0;
// How far a wide picture may be narrowed to fit the page, and how wide it must be for that.
constexpr qreal kLeastScale = 0.75;
constexpr int kNarrowedFrom = 1000;

/// The image's own pixels per inch: what its file says, or the screen's 96 when it says nothing.
qreal pixelsPerInch(const QImage &picture) {
    const qreal ppi = picture.dotsPerMeterX() * 0.0254;
    return ppi >= 24 && ppi <= 1200 ? ppi : 96.0;
}
} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // runs in the build, without a display
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_manual <manual.md> <output.pdf> <version>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString version = QString::fromLocal8Bit(argv[3]);
    const QString markdown =
        QString::fromUtf8(source.readAll()).replace(QStringLiteral("@VERSION@"), version);

    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                             QPageLayout::Millimeter);
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageLayout(layout);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Mendora User Manual"));
    writer.setCreator(QStringLiteral("Mendora %1").arg(version));

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + u'/'));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0); // the page's margins are the writer's
    // Laid out as pages of the printed area, so printing keeps the breaks and adds no margins.
    const QSizeF textArea = layout.paintRect(QPageLayout::Inch).size() * kUnitsPerInch;
    doc.setPageSize(textArea);
    doc.setMarkdown(markdown);

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture(doc.baseUrl().resolved(QUrl(image.name())).toLocalFile());
            if (picture.isNull()) {
                std::fprintf(stderr, "render_manual: missing picture %s\n", qPrintable(image.name()));
                return 1;
            }
            qreal scale = kUnitsPerInch / pixelsPerInch(picture); // its own size, 100 %
            if (picture.width() * scale > textArea.width() && picture.width() >= kNarrowedFrom)
                scale = std::max(textArea.width() / picture.width(), scale * kLeastScale);
            const qreal width = picture.width() * scale;
            const qreal height = picture.height() * scale;
            if (width > textArea.width() + 0.5 || height > textArea.height() * 0.8) {
                std::fprintf(stderr,
                             "render_manual: %s is %.0f × %.0f mm at its own size, larger than the page "
                             "allows (%.0f × %.0f mm): crop it to the part being explained\n",
                             qPrintable(image.name()), width / kUnitsPerInch * 25.4,
                             height / kUnitsPerInch * 25.4, textArea.width() / kUnitsPerInch * 25.4,
                             textArea.height() * 0.8 / kUnitsPerInch * 25.4);
                return 1;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            image.setWidth(width);
            image.setHeight(height);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    // Printed page by page as QTextDocument::print does, but with the painter told to keep images
    // lossless: the PDF engine otherwise stores screenshots as JPEG, blurring their text.
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const qreal toDevice = writer.resolution() / kUnitsPerInch;
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0)
            writer.newPage();
        const QRectF view(0, page * textArea.height(), textArea.width(), textArea.height());
        painter.save();
        painter.scale(toDevice, toDevice);
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view.adjusted(0, 2, 0, -2); // a picture that begins the next page is not drawn here
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end() ? 0 : 1;
}
