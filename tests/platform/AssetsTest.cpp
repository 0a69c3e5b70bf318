#include "TestEnv.h"
#include "platform/PixelPack.h"

#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QRawFont>
#include <QTemporaryDir>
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
            // The ICO reader stays on its current image after a read, so without the jump each
            // pass would decode the same one.
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            sizes << image.width();
        }
        QVERIFY(sizes.contains(16) && sizes.contains(32));
        QVERIFY(reader.jumpToImage(0));
        // Scaling to 32 makes the sampled point independent of how large the file's first image
        // is: x 4, y 16 lies an eighth of the way in from the left, at mid-height. Equal red and
        // blue count as not reddish.
        const QColor edge = QColor::fromRgba(QImageReader(path).read().scaled(32, 32).pixel(4, 16));
        QCOMPARE(edge.red() > edge.blue(), reddish);
    }

    // Every pack holds the asset's own pixels: what the screens and the tray show without a decoder
    // is what the asset file shows.
    void pixelPacksMatchTheirAssets_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("logo") << ":/assets/md_logo.png"
                              << QList<int>{120, 240, 256}; // as drawn, at 1× and 2×
        QTest::newRow("tray") << ":/assets/client_icon.ico" << QList<int>{16, 24, 32, 48, 64};
        QTest::newRow("tray alert") << ":/assets/client_icon_red.ico" << QList<int>{16, 24, 32, 48, 64};
    }
    void pixelPacksMatchTheirAssets() {
        QFETCH(QString, path);
        QFETCH(QList<int>, sizes);
        const QList<QImage> frames = PixelPack::frames(path);
        QList<int> widths;
        for (const QImage &f : frames)
            widths << f.width();
        // The lists are compared in order, so a pack must give its frames from smallest to largest
        // as well as in the right sizes.
        QCOMPARE(widths, sizes);
        QImageReader reader(path);
        // The first image is tried even if the reader counts none. A failed jump to it is accepted
        // too, because a new reader already stands there and a single-picture format such as PNG
        // need not support jumping.
        for (int i = 0; i < reader.imageCount() || i == 0; ++i) {
            QVERIFY(reader.jumpToImage(i) || i == 0);
            // Premultiplying scales each colour by its alpha, so a decoded pixel with zero alpha
            // has zero colour whatever the file stored there.
            const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
            // Frames are matched by size, not by index, because the pack and the asset may hold
            // different sets of sizes. A pack size with no image in the asset, such as the logo's
            // 120, is covered by the width list above.
            const auto frame = std::find_if(frames.begin(), frames.end(),
                                            [&](const QImage &f) { return f.size() == decoded.size(); });
            if (frame == frames.end()) {
                QVERIFY2(decoded.width() > 64,
                         qPrintable(QString::number(decoded.width()))); // trays stop at 64
                continue;
            }
            int worst = 0; // the file stores straight alpha: one step of rounding either way
            for (int y = 0; y < decoded.height(); ++y) {
                for (int x = 0; x < decoded.width(); ++x) {
                    const QRgb a = decoded.pixel(x, y), b = frame->pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            }
            QVERIFY2(worst <= 1,
                     qPrintable(QStringLiteral("%1 px differs by %2").arg(decoded.width()).arg(worst)));
        }
        const QIcon icon = PixelPack::icon(path);
        QCOMPARE(icon.availableSizes().size(), sizes.size());
    }

    // The rows cover each way a size can be met: a frame that fits exactly (24), a size between
    // two frames (40, between 32 and 48), one larger than the largest frame (400), and an invalid
    // QSize, which gives the largest frame, 256. Whenever a size is asked for, the result must
    // have exactly that size.
    void packedImageAtTheRequestedSize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("logo, its own size") << ":/assets/md_logo.png" << QSize(256, 256) << QSize(256, 256);
        QTest::newRow("logo, smaller") << ":/assets/md_logo.png" << QSize(120, 120) << QSize(120, 120);
        QTest::newRow("logo, no size") << ":/assets/md_logo.png" << QSize() << QSize(256, 256);
        QTest::newRow("logo, larger") << ":/assets/md_logo.png" << QSize(400, 400) << QSize(400, 400);
        QTest::newRow("icon, between frames") << ":/assets/client_icon.ico" << QSize(40, 40) << QSize(40, 40);
        QTest::newRow("icon, a frame") << ":/assets/client_icon.ico" << QSize(24, 24) << QSize(24, 24);
    }
    void packedImageAtTheRequestedSize() {
        QFETCH(QString, path);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        const QImage image = PixelPack::image(path, requested);
        QCOMPARE(image.size(), expected);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                                  // round: corners clear
        QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0); // something drawn
    }

    // A missing or damaged pack costs speed, never the picture: the asset itself is decoded.
    void withoutAReadablePackTheAssetIsDecoded_data() {
        QTest::addColumn<QByteArray>("pack");
        // The rows below pass their lengths because the bytes contain zeros. Built from the bare
        // literal, the array would end at the first zero, and "wrong magic" would hold 5 bytes
        // instead of 8.
        QTest::newRow("no pack") << QByteArray();
        QTest::newRow("wrong magic") << QByteArray("XXXX\x01\0\0\0", 8);
        QTest::newRow("cut short") << QByteArray("MDPX\x01\0\0\0\x10\0\0\0\x10\0\0\0abcd", 20);
        QTest::newRow("absurd size") << QByteArray("MDPX\x01\0\0\0\xff\xff\xff\x7f\x01\0\0\0", 16);
    }
    void withoutAReadablePackTheAssetIsDecoded() {
        QFETCH(QByteArray, pack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dot.png"));
        QImage dot(8, 8, QImage::Format_ARGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(path));
        // A pack lies beside its asset under the same name plus ".pixels", here dot.png.pixels.
        // Leaving the block closes the file, which flushes the bytes before PixelPack looks for
        // them.
        if (!pack.isEmpty()) {
            QFile file(path + QStringLiteral(".pixels"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pack);
        }
        // frames() reports packs only, so it stays empty here, while image() and icon() fall back
        // to decoding. The picture is one solid colour, so scaling from 8 to 4 pixels cannot
        // change the pixel checked.
        QVERIFY(PixelPack::frames(path).isEmpty());
        const QImage image = PixelPack::image(path, QSize(4, 4));
        QCOMPARE(image.size(), QSize(4, 4));
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::red));
        QCOMPARE(PixelPack::icon(path).availableSizes(), QList<QSize>{QSize(8, 8)});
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
        QVERIFY(raw.supportsCharacter(QChar(0xE875))); // "dns": the glyphs came through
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
        // Set in pixels, not points, so the limit of 30 below does not depend on the screen's
        // resolution.
        icons.setPixelSize(24);
        const QFontMetrics metrics(icons);
        for (const char *name : {"dark_mode", "wb_sunny", "light_mode", "brightness_high", "palette",
                                 "check_circle", "dns", "radar", "wifi", "warning_amber"})
            QVERIFY2(metrics.horizontalAdvance(QString::fromLatin1(name)) <= 30, name);
    }
};

MENDORA_TEST_MAIN(AssetsTest)
#include "AssetsTest.moc"
