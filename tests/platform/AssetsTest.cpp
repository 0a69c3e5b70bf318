#include "TestEnv.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QRawFont>

class AssetsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void logoIsASquareImage() {
        QImageReader reader(QStringLiteral(":/assets/md_logo.png"));
        const QImage logo = reader.read();
        QVERIFY2(!logo.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(logo.width(), logo.height());
        QVERIFY(logo.width() >= 240); // sharp at 120 logical pixels on a 2× screen
        QVERIFY(logo.hasAlphaChannel());
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0); // round: the corners are transparent
    }

    void trayIcons_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reddish");
        QTest::newRow("normal") << ":/assets/client_icon.ico" << false;
        QTest::newRow("alert") << ":/assets/client_icon_red.ico" << true;
    }
    void trayIcons() {
        QFETCH(QString, path);
        QFETCH(bool, reddish);
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("ico"));
        QVERIFY(reader.imageCount() >= 4); // one image per tray size, 16 to 256
        QSet<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            sizes << image.width();
        }
        QVERIFY(sizes.contains(16) && sizes.contains(32));
        QVERIFY(reader.jumpToImage(0));
        const QColor edge = QColor::fromRgba(QImageReader(path).read().scaled(32, 32).pixel(4, 16));
        QCOMPARE(edge.red() > edge.blue(), reddish);
    }

    void embeddedFontsAreRegistered_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("text") << "Roboto";
        QTest::newRow("icons") << "Material Icons";
    }
    void embeddedFontsAreRegistered() {
        QFETCH(QString, family);
        QVERIFY2(QFontDatabase::families().contains(family),
                 qPrintable(QFontDatabase::families().join(u',')));
    }

    void iconNamesBecomeGlyphs() {
        // The icon font turns a name into one glyph; a missing ligature would draw the letters.
        QFont icons(QStringLiteral("Material Icons"));
        icons.setPixelSize(24);
        const QFontMetrics metrics(icons);
        for (const char *name : {"dark_mode", "wb_sunny", "light_mode", "brightness_high", "palette",
                                 "check_circle", "dns", "radar", "wifi", "warning_amber"})
            QVERIFY2(metrics.horizontalAdvance(QString::fromLatin1(name)) <= 30, name);
    }
};

MENDORA_TEST_MAIN(AssetsTest)
#include "AssetsTest.moc"
