/*
 * Runs the real start-up inside the test process, then throws once from a queued slot and once
 * from a coroutine, and checks what the failure handler receives and what the failure window
 * shows. The cases depend on their order: initTestCase() brings up the main window, the coroutine
 * case replaces it with the failure window, and the last case needs that window still on screen.
 */
#include "QmlErrorWatch.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "core/FailureReport.h"
#include "core/Spawn.h"
#include "platform/SingleInstance.h"
#include "platform/WindowService.h"
#include "shell/AppMain.h"

#include <QCoroTimer>
#include <QGuiApplication>

using namespace std::chrono_literals;

// Not static: the stack trace names exported functions, and this one must show up in it.
[[noreturn]] void failInsideThePager() {
    throw std::runtime_error("pager socket vanished");
}

// The wait puts the throw after a suspension, so it is raised when the event loop resumes the
// coroutine and not inside the caller's spawn().
QCoro::Task<> failingLater() {
    QTimer timer;
    timer.start(20ms);
    co_await timer;
    failInsideThePager();
}

namespace {
// The failure window is told apart by its errorText property: property() gives an invalid value on
// a window that does not have it. Null while no such window is visible, so it can be polled.
QQuickWindow *failureWindow() {
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->property("errorText").isValid())
            return qobject_cast<QQuickWindow *>(w);
    return nullptr;
}
} // namespace

class FailureScreenTest : public QObject {
    Q_OBJECT
    QQmlApplicationEngine engine;
    // The engine and the gate are members because the start-up coroutine is handed pointers to
    // them and initTestCase() returns while they are still in use.
    SingleInstance gate;

  private Q_SLOTS:
    void initTestCase() {
        QmlErrorWatch::arm(); // the real start-up's screens: any QML error they log fails the test
        prepareEngine(engine);
        AppContext context{&engine, &gate};
        spawn(Startup::appMain(context));
        // Start-up is spawned, not awaited, so early polls may still find no window; the null
        // check has to come first.
        QTRY_VERIFY(WindowService::instance().window() && WindowService::instance().window()->isVisible());
        QTRY_VERIFY(WindowService::instance().window()->property("rootReady").toBool());
    }

    void exceptionFromASlotIsReported() {
        QList<FailureInfo> seen;
        // The handler writes into a local list, so it must not stay installed once this method has
        // ended.
        FailureReport::setHandler([&seen](const FailureInfo &info) { seen << info; });
        // Queued, so the lambda throws from the event loop and not through this call.
        QMetaObject::invokeMethod(
            qApp, [] { throw std::logic_error("slot broke"); }, Qt::QueuedConnection);
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.front().error, QStringLiteral("std::logic_error: slot broke"));
        QVERIFY(!seen.front().stack.isEmpty());
        prepareEngine(engine); // the real handler again
    }

    void exceptionInACoroutineReplacesTheWindow() {
        // Taken before the failure, to check afterwards that this very window was hidden.
        QQuickWindow *main = WindowService::instance().window();
        spawn(failingLater());
        QTRY_VERIFY(failureWindow());
        QQuickWindow *failure = failureWindow();
        QVERIFY(!main->isVisible());
        QCOMPARE(failure->title(), QStringLiteral("Mendora"));
        QCOMPARE(failure->color(), QColor::fromRgba(0xFF0A0F1E));

        auto *heading = ViewHarness::find<QQuickItem>(failure, QStringLiteral("failureHeading"));
        auto *error = ViewHarness::find<QQuickItem>(failure, QStringLiteral("failureError"));
        auto *stack = ViewHarness::find<QQuickItem>(failure, QStringLiteral("failureStack"));
        QVERIFY(heading && error && stack);
        QCOMPARE(heading->property("text").toString(), QStringLiteral("Mendora failed to start"));
        QCOMPARE(heading->property("color").value<QColor>(), QColor::fromRgba(0xFFFF5252));
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 20);
        QVERIFY(heading->property("font").value<QFont>().bold());
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("std::runtime_error: pager socket vanished"));
        // Opacity is compared in whole percent, so a stored alpha of 0.702 still counts as 70.
        QCOMPARE(qRound(error->property("color").value<QColor>().alphaF() * 100), 70);
        const QString trace = stack->property("text").toString();
        QVERIFY2(trace.contains(QStringLiteral("failInsideThePager")), qPrintable(trace));
        QCOMPARE(qRound(stack->property("color").value<QColor>().alphaF() * 100), 38);
        QCOMPARE(stack->property("font").value<QFont>().pixelSize(), 11);
        // Left-aligned, 24 from the edge, the heading 60 below the top.
        const QPointF at = heading->mapToScene(QPointF(0, 0));
        QCOMPARE(at.x(), 24.0);
        QCOMPARE(at.y(), 24.0 + 60.0);

        ViewHarness::saveScreenshot(failure, QStringLiteral("failure_screen"));
    }

    void laterFailuresKeepTheFirstOnScreen() {
        QQuickWindow *first = failureWindow();
        QVERIFY(first);
        // Only the first failure may be shown: the window must be the same object, and its text
        // must still be the first error.
        FailureReport::report({QStringLiteral("second error"), QString()});
        QCOMPARE(failureWindow(), first);
        QCOMPARE(first->property("errorText").toString(),
                 QStringLiteral("std::runtime_error: pager socket vanished"));
    }
};

MENDORA_TEST_MAIN(FailureScreenTest)
#include "FailureScreenTest.moc"
