// The media library: opened at first use, so Qt Multimedia is not in the process before then, and a
// library that is missing or not ours is reported instead of crashing the caller.
#include "platform/media/MediaModule.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {
bool multimediaLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}
} // namespace

class MediaModuleTest : public QObject {
    Q_OBJECT

  private slots:
    void opensOnFirstUseOnly() {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's mappings from /proc");
#endif
        QVERIFY2(!multimediaLoaded(), "Qt Multimedia was loaded before the media library was asked for");
        QString error;
        const media::Module *module = media::module(&error);
        QVERIFY2(module, qPrintable(error));
        QVERIFY(multimediaLoaded());
        QCOMPARE(media::module(nullptr), module); // opened once
        // Everything it offers can be built and dropped without a sound device being touched.
        std::unique_ptr<media::TonePlayer> tone(module->createTonePlayer());
        std::unique_ptr<media::Microphone> microphone(module->createMicrophone());
        QVERIFY(tone && microphone);
        tone->stop();
        microphone->stop();
    }

    void reportsALibraryItCannotUse_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/libmendora_media.so");
        QTest::newRow("not ours") << QStringLiteral("libm.so.6");
    }
    void reportsALibraryItCannotUse() {
        QFETCH(QString, path);
        QString error;
        QVERIFY(!media::openModule(path, &error));
        QVERIFY2(error.contains(QFileInfo(path).fileName()) ||
                     error.contains(QStringLiteral("mendora_media")),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(MediaModuleTest)
#include "MediaModuleTest.moc"
