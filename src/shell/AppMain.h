#pragma once

#include <QCoroTask>

class QQmlApplicationEngine;
class SingleInstance;

/// @brief Everything start-up needs, owned by main().
struct AppContext {
    QQmlApplicationEngine *engine = nullptr;
    SingleInstance *singleInstance = nullptr;
};

/// Loads the fonts embedded in the resources and makes Roboto the application font.
void loadEmbeddedFonts();
/// Settles how Qt draws, before the application object exists: see AppMain.cpp.
void configureDrawing();
/// Sets up the QML engine: the failure screen handler and the framework's console reports.
void prepareEngine(QQmlApplicationEngine &engine);

namespace Startup {
/// @brief The start-up chain: every step awaited before the next.
QCoro::Task<> _appMain(AppContext context);
} // namespace Startup

/// Replaces every window of the application with the failure screen (once).
void showFailureScreen(QQmlApplicationEngine &engine, const struct FailureInfo &info);
