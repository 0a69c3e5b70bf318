// The dock drawing itself: the 100 x 100 icon pulsing with a waiting page, beside the same dock idle,
// offscreen with the software renderer, for a while (10 s unless given in seconds): frames drawn and
// the process's CPU time per second. Target: under 0.02 s/s (2 % of one core) while pulsing.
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
    double cpuPerSecond = 0;
};

Result measure(QQmlApplicationEngine &engine, bool alerting, int seconds) {
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Mendora.Compact
Window {
    required property bool alerting
    width: 100; height: 100
    color: "#0D0D0D"
    DockView {
        anchors.fill: parent
        alerting: parent.Window.window.alerting
        alertColor: "#C62828"
        alertRoom: "Op 2"
        count: alerting ? 2 : 0
        notes: [{ room: "Op 3", note: "Needs new bur kit" }]
    }
}
)",
                      QUrl(QStringLiteral("qrc:/dock_bench.qml")));
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("alerting"), alerting}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    window->show();
    bench::runFor(1500); // the first frames and the flash behind us

    Result result;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&] { ++result.frames; }, Qt::DirectConnection);
    result.cpuPerSecond = bench::cpuPerSecondWhileRunning(seconds * 1000);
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

    const Result idle = measure(engine, false, seconds);
    const Result pulsing = measure(engine, true, seconds);
    std::printf("dock 100x100, software renderer, %d s each\n", seconds);
    std::printf("%-16s %8s %12s\n", "", "frames", "CPU s/s");
    std::printf("%-16s %8d %12.4f\n", "idle dock", idle.frames, idle.cpuPerSecond);
    std::printf("%-16s %8d %12.4f\n", "pulsing dock", pulsing.frames, pulsing.cpuPerSecond);
    std::printf("pulsing: %.2f %% of one core (target < 2 %%)\n", pulsing.cpuPerSecond * 100);
    return 0;
}
