/*
 * Checks the noticing of software OpenGL in two steps: isSoftwareRasterizer judges a driver's name
 * alone, then watch() must turn what a real window reports into a stored preference. The table
 * needs no graphics, while the window test asks for an X server.
 */
#include "platform/RendererChoice.h"

#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"

#include <QQuickItem>
#include <QQuickWindow>

/// The renderer a window is drawn with: a graphics driver that draws OpenGL in software is noticed,
/// and the next start draws with Qt's software renderer.
class RendererChoiceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs before every test and every row, so a preference left by an earlier run cannot satisfy
    // the last check of the window test.
    void init() { clearPreferences(); }

    void softwareRasterizers_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("Mesa llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("Mesa softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Software Rasterizer" << true;
        QTest::newRow("SwiftShader") << "Google SwiftShader" << true;
        QTest::newRow("Windows without a driver") << "Microsoft Basic Render Driver" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1050/PCIe/SSE2" << false;
        // This name contains "LLVM 15.0.6" just as the llvmpipe row does, yet it is a hardware
        // driver, so "LLVM" by itself must not decide.
        QTest::newRow("AMD") << "AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void softwareRasterizers() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(RendererChoice::isSoftwareRasterizer(renderer), software);
    }

    // Under the test session Mesa draws the X server's OpenGL in software.
    void aWindowDrawnBySoftwareOpenGlIsRemembered() {
        MENDORA_REQUIRE_REAL_PART(QGuiApplication::platformName() == u"xcb", "an X server");
        QQuickWindow window;
        window.resize(200, 120);
        window.setColor(Qt::darkBlue);
        RendererChoice::watch(&window);
        // The watcher and the spy are both attached before show(), because the signal comes when
        // the scene graph starts and a later connection could miss it.
        QSignalSpy started(&window, &QQuickWindow::sceneGraphInitialized);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(started.size() == 1);
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QTRY_VERIFY(Preferences::instance().getBool(PrefKeys::softwareRenderer, false));
    }
};

MENDORA_TEST_MAIN(RendererChoiceTest)
#include "RendererChoiceTest.moc"
