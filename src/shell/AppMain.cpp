#include "shell/AppMain.h"

#include "audio/AudioService.h"
#include "audio/Speech.h"
#include "core/FailureReport.h"
#include "core/StartupTrace.h"
#include "platform/NativeWindow.h"
#include "platform/PixelPack.h"
#include "platform/RendererChoice.h"
#include "platform/SingleInstance.h"
#include "platform/TrayService.h"
#include "platform/WindowService.h"
#include "shell/ShellController.h"
#include "ui/ThemeService.h"
#include "voice/recognizer/PocketSphinxRecognizer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QResource>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {
const QUrl kMainWindowUrl(QStringLiteral("qrc:/qt/qml/Mendora/Shell/Main.qml"));
const QUrl kFailureScreenUrl(QStringLiteral("qrc:/qt/qml/Mendora/Shell/FailureScreen.qml"));
// Routes.qml names every screen; reading it here would load it on this thread before the window, so
// the first screen is named again (startup_test checks the two agree).
const QUrl kFirstScreenUrl(QStringLiteral("qrc:/qt/qml/Mendora/Session/ServerConfigScreen.qml"));

QPointer<QQuickWindow> failureWindow;

QQuickWindow *createMainWindow(QQmlApplicationEngine &engine) {
    QQmlComponent component(&engine, kMainWindowUrl);
    QObject *root = component.create();
    if (!root) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    return qobject_cast<QQuickWindow *>(root);
}
} // namespace

void configureDrawing() {
    // Qt's raster drawing (the software renderer, painted items) hands every tall fill to the global
    // thread pool in slices and waits for them. On the two-core PCs of treatment rooms, beside the
    // practice software, waking two helpers for each slice costs more than it saves: a pulsing board
    // took about a quarter more CPU. One helper per four cores, as later Qt versions choose for
    // their own drawing pool; nothing else of ours uses the global pool.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 4));
}

void registerEmbeddedFonts() {
    // Reading the system's fonts comes first: were it left to the first text laid out, the GUI
    // thread would do it (and register our faces a second time) just before the first frame.
    QFontDatabase::families();
    // Our Roboto faces are copies of those Debian's fonts-roboto installs: where the system has all
    // three weights, reading ours again (each face's character map, half a millisecond apiece) would
    // only delay the first frame.
    const QStringList systemRoboto = QFontDatabase::styles(QStringLiteral("Roboto"));
    const bool haveRoboto =
        std::ranges::all_of(QStringList{"Regular", "Medium", "Bold"},
                            [&](const QString &style) { return systemRoboto.contains(style); });
    QList<const char *> files{"MendoraIcons-Regular.ttf"};
    if (!haveRoboto)
        files << "Roboto-Regular.ttf"
              << "Roboto-Medium.ttf"
              << "Roboto-Bold.ttf";
    // The monospace face is only needed by the failure screen, which loads it itself.
    for (const char *file : files) {
        const QResource resource(QStringLiteral(":/fonts/%1").arg(QLatin1String(file)));
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                : resource.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            qWarning() << "Mendora: font missing from resources:" << file;
    }
}

void useEmbeddedFonts(int pixelSize) {
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(pixelSize);
    QGuiApplication::setFont(font);
}

void loadEmbeddedFonts() {
    registerEmbeddedFonts();
    useEmbeddedFonts();
}

void prepareEngine(QQmlApplicationEngine &engine) {
    // Qt 6.4 does not search the resources' module folder by default (6.5 does).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    addFileImportPaths(engine);
    PixelPack::installImageProvider(engine);
    // Framework errors (build, layout, paint) are reported on the console and the program carries on.
    engine.setOutputWarningsToStandardError(true);
    QPointer<QQmlApplicationEngine> guard(&engine);
    FailureReport::setHandler([guard](const FailureInfo &info) {
        if (guard)
            showFailureScreen(*guard, info);
    });
}

void addFileImportPaths(QQmlEngine &engine) {
    // Searched last: every other module is found in the resources first, without a file lookup.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/qml");
    QStringList paths = engine.importPathList();
    paths.append(QFileInfo::exists(installed) ? installed : QStringLiteral(MENDORA_BUILD_QML_DIR));
    engine.setImportPathList(paths);
}

QList<QQmlComponent *> preloadFirstScreen(QQmlApplicationEngine &engine) {
    QList<QQmlComponent *> loading;
    for (const QUrl &url : {kMainWindowUrl, kFirstScreenUrl})
        loading << new QQmlComponent(&engine, url, QQmlComponent::Asynchronous, &engine);
    return loading;
}

void showFailureScreen(QQmlApplicationEngine &engine, const FailureInfo &info) {
    if (failureWindow)
        return; // the first failure stays on screen; later ones are only logged
    QRect geometry(0, 0, 1100, 700);
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->geometry().isValid())
            geometry = w->geometry();
        w->hide();
    }
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSansMono.ttf"));
    QQmlComponent component(&engine, kFailureScreenUrl);
    QObject *root = component.createWithInitialProperties(
        {{QStringLiteral("errorText"), info.error}, {QStringLiteral("stackText"), info.stack}});
    failureWindow = qobject_cast<QQuickWindow *>(root);
    if (!failureWindow) {
        qCritical().noquote() << "Mendora: the failure screen could not be built:" << component.errorString();
        return;
    }
    failureWindow->setGeometry(geometry);
    failureWindow->show();
    failureWindow->requestActivate();
}

QCoro::Task<> Startup::appMain(AppContext context) {
    // 1. The framework is up: main() built the application object before starting this chain.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Only names the face: nothing is looked up until a text is laid out. Until the first frame it
    // is the address screen's own 13-pixel face: every Qt Quick text compares its font with the
    // application's on its first layout, which builds the application's face, and each face costs
    // the first frame a font engine. Every text of the first screen names its size, so none of
    // them changes when the application's size is set after that frame.
    useEmbeddedFonts(kFirstFramePixelSize);

    // 2. Framework errors go to the console (prepareEngine); everything else to the failure screen.

    // 3. Single-instance gate.
    if (!context.singleInstance->acquireSingleInstance()) {
        qDebug() << "Mendora: another copy is running; it was asked to show its window";
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        co_return;
    }
    QObject::connect(context.singleInstance, &SingleInstance::raiseRequested, &WindowService::instance(),
                     [] { WindowService::instance().restoreAndRaise(); });
    startupMark("single instance");

    // 4. Native bindings.
    NativeWindow::initWinApi();

    // The fonts are in before any window exists: a window that heard the font database change
    // would lay out every text of its first frame a second time. Read here, on this thread, while the
    // engine's loader thread compiles the first screen: a helper thread reading them as well only
    // raced both for the processor (on a busy two-core PC the first frame came no sooner).
    registerEmbeddedFonts();
    startupMark("fonts");

    // 5. The window layer and its main window.
    WindowService &ws = WindowService::instance();
    QQmlApplicationEngine *engine = context.engine;
    ws.setWindowFactory([engine] { return createMainWindow(*engine); });
    co_await ws.wsEnsureInitialized();
    RendererChoice::watch(ws.window());
    startupMark("main window made");

    // 6. Window options.
    const bool win10 = NativeWindow::isWin10();
    WindowOptions options;
    options.size = QSize(1100, 700);
    options.center = true;
    options.minimumSize = QSize(320, 400);
    options.backgroundColor = ThemeService::instance().current().bg;
    options.skipTaskbar = false;
    options.title = QStringLiteral("Mendora");
    options.titleBarStyle = win10 ? TitleBarStyle::Hidden : TitleBarStyle::Normal;

    // 7. Apply them, then show.
    co_await ws.wsWaitUntilReadyToShow(options, [&ws, win10]() -> QCoro::Task<> {
        co_await ws.wsShow();
        co_await ws.wsFocus();
        if (win10) {
            ws.setShowCustomTitleBar(true);
        } else if (NativeWindow::hasForegroundWindowFunction()) {
            NativeWindow::captureForegroundWindow();
            NativeWindow::applyTitleBarTheme();
        }
    });

    startupMark("shown");

    // 8. The close button no longer ends the program once a dashboard is there to decide.
    co_await ws.wsSetPreventClose(true);

    // 9. The tray icon, and the shell that answers its clicks and the screens' window requests.
    co_await Tray::initTray();
    new ShellController(TimeContext::system(), qApp);
    startupMark("tray");

    // 10. The alert player.
    co_await AudioService::instance().init();
    startupMark("audio");

    // 11. The stored theme.
    ThemeService::instance().load();

    // 12. Speech, and the recogniser voice paging shares (its model loads at the first Voice Page).
    co_await Speaking::initTts();
    SpeechRecognizer::install(
        new PocketSphinxRecognizer(PocketSphinxRecognizer::Input::Microphone, {}, qApp));
    startupMark("speech");

    // 13. The application root.
    // The control library is loaded once the first screen is on screen (queued: with threaded
    // rendering frameSwapped comes from the render thread).
    QQuickWindow *window = ws.window();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] {
            qDebug() << "Mendora: first frame of the server address screen";
            useEmbeddedFonts(); // before the controls, which take their size from it
            window->setProperty("controlsReady", true);
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->setProperty("rootReady", true);
    startupMark("root ready");
    qDeleteAll(context.preloaded); // the screens built from them keep what they need
}
