// The grid board drawing itself: 100 rooms at 1900 x 1100, 20 of them alerting (pulsing, counting,
// every one on screen), for a while (10 s unless given in seconds), beside two yardsticks:
//  - the floor: a bare Qt Quick scene with 20 plain rectangles the size of the alerting cards and
//    their glow, fading their opacity through the same pulse on the same clock — what the moving
//    pixels cost at the least;
//  - the same board with no page waiting.
// Frames drawn, mean and longest frame time and the process's CPU time per second and per frame, with the
// software renderer (the case to win: old PCs without a usable GPU driver) and with OpenGL (here
// Mesa's software GL; it needs an X server in DISPLAY). Each scene runs in a process of its own,
// since a process picks its renderer once, and the board is drawn with the client's drawing set-up
// while the floor keeps Qt's defaults.
// Targets, software renderer: the alerting board within 2x the floor and under 0.08 s of CPU per
// second, no frame over 16 ms.
#include "BenchSupport.h"
#include "board/DashboardController.h"
#include "board/RoomListModel.h"
#include "shell/AppMain.h"
#include "shell/QmlModules.h"
#include "ui/ThemeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The benchmark fills the board behind the screen itself.
struct BoardBench {
    static void fillBoard(DashboardController &d, int rooms, int alerting);
};

void BoardBench::fillBoard(DashboardController &d, int rooms, int alerting) {
    BoardState &board = d.board();
    board.rooms.clear();
    board.clearActivePages();
    const char *colors[] = {"#1565C0", "#2E7D32", "#6A1B9A", "#EF6C00", "#00838F", "#AD1457"};
    for (int i = 1; i <= rooms; ++i) {
        Room r;
        r.id = i;
        r.name = QStringLiteral("Op %1").arg(i);
        r.description = QStringLiteral("Operatory %1").arg(i);
        r.color = QString::fromLatin1(colors[i % 6]);
        r.status = i % 4 == 0 ? RoomStatus::patientSeated : RoomStatus::available;
        if (i % 5 == 0)
            r.stickyNote = QStringLiteral("Latex allergy — nitrile gloves and the blue bib, please");
        board.rooms << r;
    }
    for (int i = 1; i <= alerting; ++i) {
        auto page = std::make_shared<PageAlert>();
        page->pageId = i;
        page->room = QStringLiteral("Op %1").arg(i);
        page->type = QStringLiteral("Doctor Needed");
        page->color = QColor(0xC6, 0x28, 0x28);
        page->timestamp = QDateTime::currentDateTime().addSecs(-100);
        board.setActivePage(i, page);
    }
    static_cast<RoomListModel *>(d.rooms())->refresh();
}

namespace {
struct Result {
    int frames = 0;
    double meanFrameMs = 0;
    double maxFrameMs = 0;
    double cpuPerSecond = 0;
};

const char *const kBoardScene = R"(
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board
ApplicationWindow {
    id: win
    width: 1900; height: 1100
    color: AppTheme.bg
    required property DashboardController dashboard
    GridBoard { anchors.fill: parent; dashboard: win.dashboard }
}
)";

// The cards' cells as the grid lays them out, each grown by the alerting glow's reach (blur 18 plus
// spread 2), fading on the board's own clock.
const char *const kFloorScene = R"(
import QtQuick
import Mendora.Ui
import Mendora.Board
Window {
    id: win
    width: 1900; height: 1100
    color: AppTheme.bg
    readonly property int columns: BoardFormat.gridColumns(width)
    readonly property real cardWidth: (width - 20 - 8 * (columns - 1)) / columns
    readonly property real cardHeight: cardWidth / BoardFormat.gridRatio(width)
    Component.onCompleted: BoardClock.startPulse()
    Repeater {
        model: 20
        Rectangle {
            required property int index
            x: 10 + (index % win.columns) * (win.cardWidth + 8) - 20
            y: 6 + Math.floor(index / win.columns) * (win.cardHeight + 8) - 20
            width: win.cardWidth + 40
            height: win.cardHeight + 40
            color: "#C62828"
            opacity: BoardClock.glow
        }
    }
}
)";

Result measure(QQmlApplicationEngine &engine, const char *scene, int alerting, int seconds) {
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/bench.qml")));
    DashboardController dashboard;
    BoardBench::fillBoard(dashboard, 100, alerting);
    QVariantMap properties;
    if (scene == kBoardScene)
        properties.insert(QStringLiteral("dashboard"), QVariant::fromValue(&dashboard));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    window->show();

    // Settle first: cards made, first frames drawn.
    bench::runFor(1500);

    Result result;
    QElapsedTimer frameClock; // started as each frame begins; a frame already under way is not counted
    double totalFrameMs = 0;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { frameClock.start(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!frameClock.isValid())
                return;
            const double ms = frameClock.nsecsElapsed() / 1e6;
            ++result.frames;
            totalFrameMs += ms;
            result.maxFrameMs = std::max(result.maxFrameMs, ms);
        },
        Qt::DirectConnection);
    result.cpuPerSecond = bench::cpuPerSecondWhileRunning(seconds * 1000);
    result.meanFrameMs = result.frames ? totalFrameMs / result.frames : 0;
    return result;
}

// The child: one renderer, one scene, one line on standard output. The board is drawn as the
// client draws it (its drawing set-up); the floor is a bare Qt Quick scene with Qt's defaults.
int measureScene(int argc, char *argv[], const char *renderer, const char *name, int seconds) {
    const struct {
        const char *name;
        const char *scene;
        int alerting;
    } scenes[] = {{"floor", kFloorScene, 0}, {"idle", kBoardScene, 0}, {"alerting", kBoardScene, 20}};
    const auto *s = std::find_if(std::begin(scenes), std::end(scenes),
                                 [&](const auto &c) { return std::strcmp(c.name, name) == 0; });
    if (s == std::end(scenes))
        return 2;
    QTemporaryDir settings;
    bench::drawOffscreenInSoftware(settings);
    if (std::strcmp(renderer, "opengl") == 0) {
        qunsetenv("QT_QUICK_BACKEND");
        qputenv("QSG_RHI_BACKEND", "opengl");
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (s->scene == kBoardScene)
        configureDrawing();
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    ThemeService::instance().load();
    const Result r = measure(engine, s->scene, s->alerting, seconds);
    std::printf("%s %d %.3f %.3f %.4f\n", s->name, r.frames, r.meanFrameMs, r.maxFrameMs, r.cpuPerSecond);
    return 0;
}

struct Run {
    bool ok = false;
    QString failure;
    QMap<QString, Result> scenes;
};

Run runChildren(const QString &self, const QString &renderer, int seconds) {
    Run run;
    for (const char *scene : {"floor", "idle", "alerting"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--renderer"), renderer, QString::number(seconds),
                           QString::fromLatin1(scene)});
        if (!child.waitForFinished(seconds * 1000 + 60000) || child.exitCode() != 0) {
            run.failure = QStringLiteral("the %1 scene did not run (exit code %2)")
                              .arg(QLatin1String(scene))
                              .arg(child.exitCode());
            return run;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 5) {
            run.failure = QStringLiteral("the %1 scene gave no figures").arg(QLatin1String(scene));
            return run;
        }
        run.scenes.insert(QString::fromLatin1(f[0]),
                          Result{f[1].toInt(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()});
    }
    run.ok = true;
    return run;
}

// The floor and the board do not step at the same rate (the board's clock moves its glow in
// eighths, its countdowns every second), so the costs are compared per frame as well as per second.
double cpuMsPerFrame(const Result &r, int seconds) {
    return r.frames > 0 ? r.cpuPerSecond * seconds * 1000.0 / r.frames : 0.0;
}

void print(const char *title, const Run &run, bool targets, int seconds) {
    std::printf("\n%s\n", title);
    if (!run.ok) {
        std::printf("  %s\n", qPrintable(run.failure));
        return;
    }
    std::printf("  %-24s %8s %14s %14s %10s %14s\n", "", "frames", "mean frame ms", "max frame ms", "CPU s/s",
                "CPU ms/frame");
    const struct {
        const char *key, *label;
    } rows[] = {
        {"floor", "floor (20 fading rects)"}, {"idle", "idle board"}, {"alerting", "20 alerting cards"}};
    for (const auto &row : rows) {
        const Result &r = run.scenes[QString::fromLatin1(row.key)];
        std::printf("  %-24s %8d %14.2f %14.2f %10.3f %14.2f\n", row.label, r.frames, r.meanFrameMs,
                    r.maxFrameMs, r.cpuPerSecond, cpuMsPerFrame(r, seconds));
    }
    const Result &floor = run.scenes[QStringLiteral("floor")];
    const Result &alerting = run.scenes[QStringLiteral("alerting")];
    std::printf("  alerting board / floor: %.2fx CPU per second, %.2fx per frame%s\n",
                floor.cpuPerSecond > 0 ? alerting.cpuPerSecond / floor.cpuPerSecond : 0.0,
                cpuMsPerFrame(floor, seconds) > 0
                    ? cpuMsPerFrame(alerting, seconds) / cpuMsPerFrame(floor, seconds)
                    : 0.0,
                targets ? "  (target <= 2x)" : "");
    if (targets)
        std::printf("  alerting board: %.3f s/s (target < 0.08), longest frame %.2f ms (target <= 16)\n",
                    alerting.cpuPerSecond, alerting.maxFrameMs);
}
} // namespace

int main(int argc, char *argv[]) {
    // The child's command line, also for profiling one scene: --renderer software 10 alerting
    if (argc == 5 && std::strcmp(argv[1], "--renderer") == 0)
        return measureScene(argc, argv, argv[2], argv[4], std::max(1, std::atoi(argv[3])));

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("board of 100 rooms, 1900x1100, 20 of them alerting; %d s per scene\n", seconds);
    print("software renderer", runChildren(self, QStringLiteral("software"), seconds), true, seconds);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("\nOpenGL renderer\n  not run: it needs an X server in DISPLAY\n");
    else
        print("OpenGL renderer", runChildren(self, QStringLiteral("opengl"), seconds), false, seconds);
    return 0;
}
