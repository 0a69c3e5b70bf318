#include "TestEnv.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cstring>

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
        QTest::newRow("icons") << "Mendora Icons";
    }
    void embeddedFontsAreRegistered() {
        QFETCH(QString, family);
        QVERIFY2(QFontDatabase::families().contains(family),
                 qPrintable(QFontDatabase::families().join(u',')));
    }

    void iconFontIsOurs() {
        // The embedded icon font carries a family of its own, so a system copy of Material Icons
        // (on Debian a WOFF2 file, decompressed on every start) can never stand in for it.
        QFile file(QStringLiteral(":/fonts/MendoraIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const QRawFont raw(data, 24);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Mendora Icons"));
        QVERIFY(raw.supportsCharacter(QChar(0xE88A))); // "home": the glyphs came through
        // Renaming rewrote the tables: every checksum still holds, and so does the whole font's.
        const auto u32 = [&](qsizetype at) { return qFromBigEndian<quint32>(data.constData() + at); };
        const auto sum = [&](qsizetype from, qsizetype length) {
            quint32 total = 0;
            for (qsizetype i = from; i < from + length; i += 4) {
                char word[4] = {};
                std::memcpy(word, data.constData() + i, size_t(std::min<qsizetype>(4, data.size() - i)));
                total += qFromBigEndian<quint32>(word);
            }
            return total;
        };
        const int tables = qFromBigEndian<quint16>(data.constData() + 4);
        for (int t = 0; t < tables; ++t) {
            const qsizetype record = 12 + 16 * t;
            const QByteArray tag = data.mid(record, 4);
            const quint32 offset = u32(record + 8), length = u32(record + 12);
            quint32 expected = sum(offset, length);
            if (tag == "head")
                expected -= u32(offset + 8); // the adjustment is counted as zero
            QCOMPARE(u32(record + 4), expected);
        }
        QCOMPARE(sum(0, data.size()), 0xB1B0AFBAu);
        const QFont icons(QStringLiteral("Mendora Icons"));
        QCOMPARE(QFontInfo(icons).family(), QStringLiteral("Mendora Icons"));
    }

    void iconNamesBecomeGlyphs() {
        // The icon font turns a name into one glyph; a missing ligature would draw the letters.
        QFont icons(QStringLiteral("Mendora Icons"));
        icons.setPixelSize(24);
        const QFontMetrics metrics(icons);
        for (const char *name : {"dark_mode", "wb_sunny", "light_mode", "brightness_high", "palette",
                                 "check_circle", "dns", "radar", "wifi", "warning_amber"})
            QVERIFY2(metrics.horizontalAdvance(QString::fromLatin1(name)) <= 30, name);
    }
};

MENDORA_TEST_MAIN(AssetsTest)
#include "AssetsTest.moc"
