#include "QmlErrorWatch.h"
#include "TestEnv.h"
#include "core/Spawn.h"
#include "platform/SingleInstance.h"
#include "platform/WindowService.h"
#include "shell/AppMain.h"

#include <QProcess>
#include <QQmlApplicationEngine>

// The running copy is this test process, with a real window on the X server; the second copy is
// the real client started beside it.
class RaiseOnSecondCopyTest : public QObject {
    Q_OBJECT
    QQmlApplicationEngine engine;
    SingleInstance gate;
    WindowService &ws = WindowService::instance();

    int startSecondCopy() {
        QProcess second;
        second.setProgram(QStringLiteral(MENDORA_CLIENT_BINARY));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start();
        if (!second.waitForFinished(15000))
            return -1;
        return second.exitCode();
    }

  private Q_SLOTS:
    void initTestCase() {
        QmlErrorWatch::arm(); // the real start-up's screens: any QML error they log fails the test
        prepareEngine(engine);
        AppContext context{&engine, &gate};
        spawn(Startup::appMain(context));
        QTRY_VERIFY(ws.window() && ws.window()->property("rootReady").toBool());
        QVERIFY(QTest::qWaitForWindowExposed(ws.window()));
    }

    void hiddenWindowComesBack() {
        QCoro::waitFor(ws.wsHide());
        QVERIFY(!ws.window()->isVisible());
        QCOMPARE(startSecondCopy(), 0);
        QTRY_VERIFY(ws.window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(ws.window()));
    }

    void minimisedWindowIsRestored() {
        ws.window()->showMinimized();
        QTRY_COMPARE(ws.window()->visibility(), QWindow::Minimized);
        QCOMPARE(startSecondCopy(), 0);
        QTRY_VERIFY(ws.window()->visibility() != QWindow::Minimized);
        QVERIFY(ws.window()->isVisible());
    }
};

MENDORA_TEST_MAIN(RaiseOnSecondCopyTest)
#include "RaiseOnSecondCopyTest.moc"
