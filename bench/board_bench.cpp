// The grid board drawing itself: 100 rooms, 20 of them alerting (pulsing, counting, every one on
// screen), offscreen with the software renderer, for a while (10 s unless given in seconds):
// frames drawn, mean and longest frame time, and the process's CPU time per second, beside the
// same board with no page waiting. Targets: the alerting board costs at most 2x the idle board's
// CPU, and no frame takes longer than 16 ms.
#include "board/DashboardController.h"
#include "board/RoomListModel.h"
#include "BenchSupport.h"
#include "shell/AppMain.h"
#include "shell/QmlModules.h"
#include "ui/ThemeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
struct Result {
    int frames = 0;
    double meanFrameMs = 0;
    double maxFrameMs = 0;
    double cpuPerSecond = 0;
};

void fillBoard(DashboardController &d, int rooms, int alerting) {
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

Result measure(QQmlApplicationEngine &engine, int alerting, int seconds) {
    QQmlComponent component(&engine);
    component.setData(R"(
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
)",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    DashboardController dashboard;
    fillBoard(dashboard, 100, alerting);
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("dashboard"), QVariant::fromValue(&dashboard)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    window->show();

    // Settle first: cards made, first frames drawn.
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();

    Result result;
    QElapsedTimer frameClock;
    double totalFrameMs = 0;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { frameClock.start(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const double ms = frameClock.nsecsElapsed() / 1e6;
            ++result.frames;
            totalFrameMs += ms;
            result.maxFrameMs = std::max(result.maxFrameMs, ms);
        },
        Qt::DirectConnection);
    const double cpuStart = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop run;
    QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
    run.exec();
    result.cpuPerSecond = (bench::cpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9);
    result.meanFrameMs = result.frames ? totalFrameMs / result.frames : 0;
    return result;
}
} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir settings;
    bench::drawOffscreenInSoftware(settings);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    ThemeService::instance().load();

    const Result idle = measure(engine, 0, seconds);
    const Result alerting = measure(engine, 20, seconds);
    std::printf("board of 100 rooms, 1900x1100, software renderer, %d s each\n", seconds);
    std::printf("%-22s %8s %14s %14s %12s\n", "", "frames", "mean frame ms", "max frame ms", "CPU s/s");
    std::printf("%-22s %8d %14.2f %14.2f %12.3f\n", "idle board", idle.frames, idle.meanFrameMs,
                idle.maxFrameMs, idle.cpuPerSecond);
    std::printf("%-22s %8d %14.2f %14.2f %12.3f\n", "20 alerting cards", alerting.frames,
                alerting.meanFrameMs, alerting.maxFrameMs, alerting.cpuPerSecond);
    std::printf("CPU ratio alerting/idle: %.1fx (target <= 2x); longest frame %.2f ms (target <= 16 ms)\n",
                idle.cpuPerSecond > 0 ? alerting.cpuPerSecond / idle.cpuPerSecond : 0.0, alerting.maxFrameMs);
    return 0;
}
