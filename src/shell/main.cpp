#include "core/Spawn.h"
#include "core/Version.h"
#include "platform/SingleInstance.h"
#include "shell/AppMain.h"
#include "shell/MendoraApplication.h"
#include "shell/QmlModules.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>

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
    QQuickStyle::setStyle(QStringLiteral("Material"));
    configureDrawing();
    MendoraApplication app(argc, argv);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    SingleInstance singleInstance;
    AppContext context{&engine, &singleInstance};
    spawn(Startup::_appMain(context));
    return app.exec();
}
