#include "QmlErrorWatch.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "core/Spawn.h"
#include "platform/SingleInstance.h"
#include "platform/TrayService.h"
#include "platform/WindowService.h"
#include "shell/AppMain.h"
#include "ui/ThemeService.h"

#include <QDir>
#include <QEventLoop>
#include <QQmlComponent>
#include <QScreen>
#include <QSet>

namespace {
// Keeps events in arrival order, repeats included, so a test can check order and count as well as
// presence.
struct RecordingListener : WindowListener {
    QList<WindowEvent> events;
    void onWindowEvent(WindowEvent event) override { events << event; }
};
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
    QQmlApplicationEngine engine;
    SingleInstance gate;
    WindowService &ws = WindowService::instance();
    // Null until initTestCase has seen the root ready; the later slots use it without checking.
    QQuickWindow *window = nullptr;

  private Q_SLOTS:
    void initTestCase() {
        QmlErrorWatch::arm(); // the real start-up's screens: any QML error they log fails the test
        clearPreferences();
        prepareEngine(engine);
        AppContext context{&engine, &gate};
        spawn(Startup::appMain(context));
        // Turns the event loop while waiting, which lets the start-up go on. Testing ws.window()
        // first keeps property() off a null pointer.
        QTRY_VERIFY(ws.window() && ws.window()->property("rootReady").toBool());
        window = ws.window();
    }

    // What the first screen does not need is not in the process yet: sound and speech, the
    // Analytics charts, and the image decoders (the logo and the tray icon come decoded).
    void startUpLeavesWhatItDoesNotNeedForLater_data() {
        // The values are plain substrings of mapped file paths, so "libQt6Charts" also catches
        // libQt6ChartsQml, and "/imageformats/" catches a plugin loaded from a folder of that
        // name.
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("Qt Multimedia") << QByteArray("libQt6Multimedia");
        QTest::newRow("Qt TextToSpeech") << QByteArray("libQt6TextToSpeech");
        QTest::newRow("Qt Charts") << QByteArray("libQt6Charts");
        QTest::newRow("image plugins") << QByteArray("/imageformats/");
        QTest::newRow("Qt Quick Layouts") << QByteArray("libQt6QuickLayouts");
    }
    void startUpLeavesWhatItDoesNotNeedForLater() {
#ifndef Q_OS_LINUX
        // QSKIP returns from the slot, so on other systems the rows are reported as skipped, not
        // as passed.
        QSKIP("reads the process's mappings from /proc");
#endif
        QFETCH(QByteArray, library);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains(library), library.constData());
    }

    // Nor threads: the speech recogniser's starts with the first Voice Page.
    void startUpStartsNoThreadItDoesNotNeed() {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's threads from /proc");
#endif
        const QDir tasks(QStringLiteral("/proc/self/task"));
        const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(!ids.isEmpty());
        for (const QString &id : ids) {
            QFile name(tasks.filePath(id + QStringLiteral("/comm")));
            QVERIFY(name.open(QIODevice::ReadOnly));
            const QByteArray thread = name.readAll().trimmed();
            QVERIFY2(!thread.startsWith("speech recogn"), thread.constData());
        }
    }

    // Asks QML for the route's URL instead of repeating it here, so the test survives a moved
    // screen file but fails once the preloaded set no longer covers that route.
    void theScreenCompiledAheadIsTheFirstRoute() {
        QQmlComponent reader(&engine);
        reader.setData(
            "import QtQml\nimport Mendora.Shell\nQtObject { property url first: Routes.urls.serverAddress }",
            QUrl(QStringLiteral("qrc:/test/Routes.qml")));
        std::unique_ptr<QObject> route(reader.create());
        QVERIFY2(route, qPrintable(reader.errorString()));
        const QUrl first = route->property("first").toUrl();
        QVERIFY(first.isValid());
        const QList<QQmlComponent *> loading = preloadFirstScreen(engine);
        QList<QUrl> urls;
        for (QQmlComponent *c : loading)
            urls << c->url();
        // The returned components are the caller's to delete. Their URLs are copied out first, and
        // the delete precedes the check because a failing QVERIFY2 returns at once.
        qDeleteAll(loading);
        QVERIFY2(urls.contains(first), qPrintable(first.toString()));
    }

    // Every face, size and weight a text of the first screen lays out costs a font engine before the
    // first frame (half a millisecond each, most of it the system's font configuration): the
    // screen keeps to four, the application font as it was until that frame among them.
    void theFirstScreenLaysOutFewFaces() {
        auto *screen = ViewHarness::find(window, QStringLiteral("serverConfigScreen"));
        QVERIFY(screen);
        QSet<QString> faces{QStringLiteral("Roboto %1/%2").arg(kFirstFramePixelSize).arg(QFont::Normal)};
        QList<QQuickItem *> items{screen};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeLast();
            items << item->childItems();
            const QByteArray type = item->metaObject()->className();
            if (type == "GradientText") {
                faces << QStringLiteral("Roboto %1/%2")
                             .arg(item->property("pixelSize").toInt())
                             .arg(item->property("bold").toBool() ? QFont::Bold : QFont::Normal);
            } else if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
                const QFont f = item->property("font").value<QFont>();
                faces << QStringLiteral("%1 %2/%3").arg(f.family()).arg(f.pixelSize()).arg(f.weight());
            }
        }
        QVERIFY2(faces.size() <= 4,
                 qPrintable(QStringList(faces.begin(), faces.end()).join(QStringLiteral(", "))));
    }

    // Once the first frame is drawn the application's text size is its own, before the controls
    // load; the first screen's texts name their sizes and keep them.
    void theApplicationFontIsTheTextSizeAfterTheFirstFrame() {
        QTRY_VERIFY(window->property("controlsReady").toBool());
        QCOMPARE(QGuiApplication::font().family(), QStringLiteral("Roboto"));
        QCOMPARE(QGuiApplication::font().pixelSize(), kTextPixelSize);
        const QFont subtitle =
            ViewHarness::find(window, QStringLiteral("subtitle"))->property("font").value<QFont>();
        QCOMPARE(subtitle.pixelSize(), 13);
        QCOMPARE(subtitle.family(), QStringLiteral("Roboto"));
    }

    void trayIconIsSetUp() {
        TrayService &tray = TrayService::instance();
        QCOMPARE(tray.iconPath(), QStringLiteral("assets/client_icon.ico"));
        QCOMPARE(tray.menu().size(), 4);
    }

    void windowOptionsAreApplied() {
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Mendora"));
        QCOMPARE(window->size(), QSize(1100, 700));
        QCOMPARE(window->minimumSize(), QSize(320, 400));
        QVERIFY(!window->flags().testFlag(Qt::FramelessWindowHint)); // native caption off Windows 10
        QVERIFY(!window->flags().testFlag(Qt::Tool));                // shown in the task bar
        QVERIFY(!ws.showCustomTitleBar());
        QVERIFY(ws.preventClose());
        const QRect area = window->screen()->availableGeometry();
        // One pixel off on both axes gives 1 + 1 = 2 and still passes; 3 fails.
        QVERIFY((window->geometry().center() - area.center()).manhattanLength() <= 2); // rounding
    }

    void homeScreenIsTheServerAddressScreen() {
        auto *screen = ViewHarness::find(window, QStringLiteral("serverConfigScreen"));
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->y(), 0.0);
        QCOMPARE(window->color(), ThemeService::instance().bg());
    }

    void captionBarFollowsTheFlag() {
        auto *screen = ViewHarness::find(window, QStringLiteral("serverConfigScreen"));
        // Scene coordinates include the offsets of all parents, so the shift shows even if the bar
        // moves a parent and the screen's own y stays 0.
        const QPointF before = screen->mapToScene(QPointF(0, 0));
        ws.setShowCustomTitleBar(true);
        QTRY_COMPARE(screen->mapToScene(QPointF(0, 0)).y(), before.y() + 32);
        ViewHarness::saveScreenshot(window, QStringLiteral("caption_bar"));
        ws.setShowCustomTitleBar(false);
        QTRY_COMPARE(screen->mapToScene(QPointF(0, 0)).y(), before.y());
    }

    void themeChangeRestylesTheOpenScreenAnimated() {
        ThemeService &themes = ThemeService::instance();
        auto *screen = ViewHarness::find(window, QStringLiteral("serverConfigScreen"));
        QQuickItem *background = ViewHarness::find(window, QStringLiteral("screenBackground"));
        QVERIFY(background);
        Q_UNUSED(screen);
        const QColor from = background->property("color").value<QColor>();
        themes.setThemeById(QStringLiteral("light_modern"));
        const QColor target = themes.bg();
        // Were the two themes' backgrounds equal, the checks below would prove nothing about the
        // change.
        QVERIFY(from != target);
        // Must follow the switch with no event loop turn between them, or the animation could
        // already have moved on.
        QVERIFY(background->property("color").value<QColor>() != target); // eases in, not at once
        QTRY_COMPARE(background->property("color").value<QColor>(), target);
        // Back to the theme the run began with: the last check compares with the colour read
        // before the first switch.
        themes.setThemeById(QStringLiteral("dark_modern"));
        QTRY_COMPARE(background->property("color").value<QColor>(), from);
    }

    void windowWrappersActOnTheWindow() {
        // Runs an event loop until the coroutine finishes and hands back its result, if it has
        // one. The task is moved in because coroutine tasks can't be copied.
        auto wait = [](auto task) { return QCoro::waitFor(std::move(task)); };
        wait(ws.wsSetBounds(QRect(40, 60, 800, 500)));
        QCOMPARE(wait(ws.wsGetBounds()), QRect(40, 60, 800, 500));
        wait(ws.wsSetPosition(QPoint(40, 40)));
        QCOMPARE(window->position(), QPoint(40, 40));
        wait(ws.wsSetAlwaysOnTop(true));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->isVisible()); // changing flags keeps a shown window shown
        wait(ws.wsSetAlwaysOnTop(false));
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Staying out of the task bar is expressed as the Qt::Tool window flag.
        wait(ws.wsSetSkipTaskbar(true));
        QVERIFY(window->flags().testFlag(Qt::Tool));
        wait(ws.wsSetSkipTaskbar(false));
        wait(ws.wsSetTitleBarStyle(TitleBarStyle::Hidden));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        wait(ws.wsSetTitleBarStyle(TitleBarStyle::Normal));
        QVERIFY(!window->flags().testFlag(Qt::FramelessWindowHint));
        wait(ws.wsSetResizable(false));
        // A fixed size is made by pinning the maximum to the current size, here the 800 x 500 set
        // at the top of this test.
        QCOMPARE(window->maximumSize(), QSize(800, 500));
        wait(ws.wsSetResizable(true));
        // Making the window resizable again must bring back the start-up minimum, not leave the
        // pinned size.
        QCOMPARE(window->minimumSize(), QSize(320, 400));
        wait(ws.wsHide());
        QVERIFY(!window->isVisible());
        ws.restoreAndRaise();
        QVERIFY(window->isVisible());
        // Restores the start-up size and place after the moves above.
        wait(ws.wsSetSize(QSize(1100, 700)));
        wait(ws.wsCenter());
        QVERIFY((window->geometry().center() - window->screen()->availableGeometry().center())
                    .manhattanLength() <= 2);
    }

    void windowEventsReachListeners() {
        RecordingListener listener;
        ws.addListener(&listener);
        QFocusEvent focusIn(QEvent::FocusIn);
        // sendEvent delivers before it returns, so the result can be checked without waiting, and
        // no real focus change from the desktop is needed.
        QCoreApplication::sendEvent(window, &focusIn);
        QCOMPARE(listener.events.value(0), WindowEvent::Focus);
        window->setPosition(window->position() + QPoint(5, 5));
        QTRY_VERIFY(listener.events.contains(WindowEvent::Moved)); // once the moving has settled
        // One move must be reported once, not once per position change on the way.
        QCOMPARE(listener.events.count(WindowEvent::Moved), 1);

        // With prevent-close on, a close request goes to the listener and the window stays.
        listener.events.clear();
        // close() returns false when the window refuses the close event. The exact list comparison
        // below also rules out a second Close or a stray event.
        QVERIFY(!window->close());
        QCOMPARE(listener.events, QList<WindowEvent>{WindowEvent::Close});
        QVERIFY(window->isVisible());
        // The next test depends on nobody listening.
        ws.removeListener(&listener);
    }

    void closingWithNoDashboardEndsTheProgram() {
        // Nobody listens yet (no dashboard): the close button must still end the program.
        QEventLoop loop;
        // A watchdog: if the close does not end the program, the loop stops after five seconds
        // with 99 and the comparison fails instead of hanging.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        // Posted, so that the close happens once the loop is running; a quit issued before exec()
        // would not end it.
        QTimer::singleShot(0, window, [this] { window->close(); });
        // Quitting the application ends this nested loop too and passes on its exit code, 0.
        QCOMPARE(loop.exec(), 0);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition.
MENDORA_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
