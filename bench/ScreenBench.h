#pragma once

// A benchmark process that draws the client's screens offscreen with the software renderer, set
// up as the client sets itself up: its drawing settings, its QML modules, its theme.
#include "BenchSupport.h"
#include "shell/AppMain.h"
#include "shell/QmlModules.h"
#include "ui/ThemeService.h"

#include <QApplication>
#include <QQmlApplicationEngine>

namespace bench {

struct ScreenProcess {
    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QQmlApplicationEngine> engine;

    ScreenProcess(int &argc, char **argv) {
        drawOffscreenInSoftware(settings);
        configureDrawing();
        app = std::make_unique<QApplication>(argc, argv);
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine);
        ThemeService::instance().load();
    }
};

} // namespace bench
