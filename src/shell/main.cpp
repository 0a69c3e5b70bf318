#include "core/Spawn.h"
#include "core/StartupTrace.h"
#include "core/Version.h"
#include "platform/RendererChoice.h"
#include "platform/SingleInstance.h"
#include "shell/AppMain.h"
#include "shell/MendoraApplication.h"
#include "shell/QmlModules.h"

#include <QQmlApplicationEngine>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    // Answered before any window system is touched, so it works on a machine without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Mendora %s\n", MENDORA_VERSION);
            return 0;
        }
    }
    startupMark("main");
    // The style is named by the variable that QQuickStyle itself reads: linking QQuickStyle would load
    // the Controls libraries, and bind their 7,000 symbols, before the first frame, which needs none.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    configureDrawing();
    MendoraApplication app(argc, argv);
    RendererChoice::applyStored(); // before the first window
    startupMark("application");
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    const QList<QQmlComponent *> preloaded = preloadFirstScreen(engine);
    startupMark("engine");
    SingleInstance singleInstance;
    AppContext context{&engine, &singleInstance, preloaded};
    spawn(Startup::appMain(context));
    return app.exec();
}
