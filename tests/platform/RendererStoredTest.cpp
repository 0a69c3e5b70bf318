#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "platform/RendererChoice.h"

#include <QQuickWindow>

/// A start after the graphics driver was found drawing in software: the window is drawn with Qt's
/// software renderer. Its own process, since a process picks its renderer once.
class RendererStoredTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void theStoredChoiceAppliesUnlessTheEnvironmentChose() {
        clearPreferences();
        QVERIFY(!RendererChoice::applyStored()); // nothing stored: Qt chooses
        Preferences::instance().setBool(PrefKeys::softwareRenderer, true);
        qputenv("QSG_RHI_BACKEND", "opengl"); // the user's own choice wins
        QVERIFY(!RendererChoice::applyStored());
        qunsetenv("QSG_RHI_BACKEND");
        QVERIFY(RendererChoice::applyStored());

        QQuickWindow window;
        window.resize(200, 120);
        QSignalSpy started(&window, &QQuickWindow::sceneGraphInitialized);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(started.size() == 1);
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }
};

MENDORA_TEST_MAIN(RendererStoredTest)
#include "RendererStoredTest.moc"
