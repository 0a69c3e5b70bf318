// The embedded icon font keeps the icons the sources name, each still drawn as one glyph from its
// name, and leaves the rest of Material Icons out.
#include "TestEnv.h"

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {
/// The glyphs `name` is drawn with in the icon font.
QList<QGlyphRun> shape(const QString &name) {
    QFont font(QStringLiteral("Mendora Icons"));
    font.setPixelSize(24);
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}
} // namespace

class IconFontTest : public QObject {
    Q_OBJECT
    QStringList kept;

  private Q_SLOTS:
    void initTestCase() {
        QFile names(QStringLiteral(MENDORA_ICON_NAMES));
        QVERIFY2(names.open(QIODevice::ReadOnly), qPrintable(names.fileName()));
        kept = QString::fromUtf8(names.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!kept.isEmpty());
    }

    void everyIconKeptIsOneGlyph() {
        for (const QString &name : std::as_const(kept)) {
            const QList<QGlyphRun> runs = shape(name);
            QVERIFY2(runs.size() == 1, qPrintable(name));
            QCOMPARE(runs.first().rawFont().familyName(), QStringLiteral("Mendora Icons"));
            QVERIFY2(runs.first().glyphIndexes().size() == 1,
                     qPrintable(name + " is spelled out, not drawn"));
            QVERIFY2(runs.first().glyphIndexes().first() != 0, qPrintable(name));
        }
    }

    // The names the address screen and the back buttons draw are found in the sources.
    void theIconsInUseAreKept_data() {
        QTest::addColumn<QString>("name");
        for (const char *name : {"dns", "radar", "wifi", "lock", "warning_amber", "arrow_back"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theIconsInUseAreKept() {
        QFETCH(QString, name);
        QVERIFY(kept.contains(name));
    }

    // An icon no source names is not in the font: its letters are all that is left of it.
    void anIconNoSourceNamesIsLeftOut() {
        const QString unused = QStringLiteral("airplanemode_active");
        QVERIFY(!kept.contains(unused));
        const QList<QGlyphRun> runs = shape(unused);
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : runs)
            glyphs += run.glyphIndexes().size();
        QVERIFY(glyphs > 1);
    }
};

MENDORA_TEST_MAIN(IconFontTest)
#include "IconFontTest.moc"
