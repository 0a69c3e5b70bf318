/*
 * Starts the program: picks the controls style, builds the application and engine, then launches
 * the startup coroutine and runs the event loop.
 */
#include "AppMain.h"
#include "FailureReport.h"
#include "MendoraApplication.h"
#include "Spawn.h"
#include "platform/SingleInstance.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(MendoraPlugin)

int main(int argc, char *argv[]) {
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    MendoraApplication app(argc, argv);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    SingleInstance singleInstance;
    // Holds pointers to locals of `main`, which stay valid until the event loop below has
    // returned.
    AppContext context{&engine, &singleInstance};
    spawn(_appMain(context));
    return app.exec();
}
