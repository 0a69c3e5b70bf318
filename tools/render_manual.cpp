// Renders the user manual from its Markdown source into the PDF the help screen opens, so the
// manual always matches the build: render_manual <manual.md> <output.pdf> <version>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <cstdio>

// Turns a Markdown text into an A4 PDF in one pass: the version is put into the text, the text is
// parsed into a document, its pictures are loaded and sized, and the result is printed. The page
// setup comes before the picture loop because the width limit is computed from it. Wrong usage
// ends with 2, an unreadable source or picture with 1.
int main(int argc, char **argv) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; a value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // runs in the build, without a display
    QGuiApplication app(argc, argv);
    // Counted only now because QGuiApplication removes the options it recognises from argc and
    // argv.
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

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(150);
    writer.setTitle(QStringLiteral("Mendora User Manual"));
    writer.setCreator(QStringLiteral("Mendora %1").arg(version));

    QTextDocument doc;
    // The closing slash marks the path as a folder; without it, resolving a relative picture name
    // would replace the folder's own name.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + u'/'));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);

    // Screenshots are scaled to the page's width (at most), keeping their proportions.
    const qreal pageWidth = writer.pageLayout().paintRectPixels(writer.resolution()).width();
    // A4 less its margins is 174 mm, about 1028 pixels at 150 dpi, which gives 493 points and a
    // limit of about 444.
    const qreal maxWidth = pageWidth * 72.0 / writer.resolution() * 0.9; // in the document's points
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
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            // Half a point per pixel, up to the limit: 600 pixels become 300 wide, while 1200 x
            // 800 is capped to about 444 x 296.
            const qreal width = std::min<qreal>(maxWidth, picture.width() * 0.5);
            image.setWidth(width);
            image.setHeight(width * picture.height() / picture.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    doc.print(&writer);
    return 0;
}
