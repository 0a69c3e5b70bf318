#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "platform/WindowService.h"
#include "shell/ShellController.h"

#include <QCoroTask>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {
/// A property of a window as the X server holds it (xprop's line), or "" when it cannot be read.
QString xprop(WId window, const QString &property) {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

/// The window's place and size on the screen as the X server has them (xwininfo), frame excluded.
QRect xGeometry(WId window) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!p.waitForFinished(5000))
        return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto field = [&out](const QString &name) {
        const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(R"(:\s+(-?\d+))"));
        return re.match(out).captured(1).toInt();
    };
    return {field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
            field(QStringLiteral("Width")), field(QStringLiteral("Height"))};
}

bool windowManagerRuns() {
    // The EWMH root property a window manager sets when it takes over the screen.
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id");
}
} // namespace

/// The dock and the floating window as a real window manager (openbox) sees them: on top, off the
/// task bar, without a frame, where the dock was put.
class DockWindowManagerTest : public QObject {
    Q_OBJECT
    WindowService &ws = WindowService::instance();
    QQuickWindow *window = nullptr;
    TimeContext time;
    std::unique_ptr<ShellController> shell;

  private Q_SLOTS:
    void initTestCase() {
        clearPreferences();
        ws.setWindowFactory([] { return new QQuickWindow; });
        QCoro::waitFor(ws.wsEnsureInitialized());
        window = ws.window();
        QCoro::waitFor(ws.wsSetPreventClose(true));
        time.timings.windowModeDelay = 1h; // the test shapes the window itself
        shell = std::make_unique<ShellController>(time);
    }

    void dockAndFloatingWindowAsTheWindowManagerSeesThem() {
        MENDORA_REQUIRE_REAL_PART(qgetenv("QT_QPA_PLATFORM") == "xcb" &&
                                      !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(),
                                  "an X server and xprop");
        MENDORA_REQUIRE_REAL_PART(windowManagerRuns(), "a window manager (openbox)");
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        shell->dashboardOpened();

        QCoro::waitFor(shell->setViewMode(ViewMode::Docked));
        QTRY_COMPARE(window->size(), QSize(100, 100));
        const WId id = window->winId();
        QTRY_VERIFY2(xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_ABOVE"),
                     qPrintable(xprop(id, QStringLiteral("_NET_WM_STATE"))));
        QTRY_VERIFY2(xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_SKIP_TASKBAR"),
                     qPrintable(xprop(id, QStringLiteral("_NET_WM_STATE"))));
        QTRY_COMPARE(xprop(id, QStringLiteral("_NET_FRAME_EXTENTS")),
                     QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"));
        QTRY_COMPARE(
            window->geometry(),
            QRect(ShellController::dockCorner(window->screen()->availableGeometry()), QSize(100, 100)));
        QTRY_COMPARE(xGeometry(id), window->geometry()); // what the screen shows, not only Qt's idea

        // Out of the dock: framed, in the task bar, not on top.
        shell->openFromDock();
        QTRY_COMPARE(window->size(), QSize(1100, 700));
        QTRY_COMPARE(xGeometry(id).size(), QSize(1100, 700));
        QTRY_VERIFY(!xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_ABOVE"));
        QVERIFY(!xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_SKIP_TASKBAR"));

        // The floating window: on top, with its frame and task-bar button.
        QCoro::waitFor(shell->setViewMode(ViewMode::Floating));
        QTRY_COMPARE(window->size(), QSize(320, 520));
        QTRY_VERIFY(xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_ABOVE"));
        QVERIFY(!xprop(id, QStringLiteral("_NET_WM_STATE")).contains(u"_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(!xprop(id, QStringLiteral("_NET_FRAME_EXTENTS")).endsWith(u"0, 0, 0, 0"));
        shell->dashboardClosed();
    }
};

MENDORA_TEST_MAIN(DockWindowManagerTest)
#include "DockWindowManagerTest.moc"
