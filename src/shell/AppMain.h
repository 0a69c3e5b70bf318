#pragma once

#include <QCoroTask>
#include <QList>

class QQmlApplicationEngine;
class QQmlEngine;
class QQmlComponent;
class SingleInstance;

/// @brief Everything start-up needs, owned by main().
struct AppContext {
    QQmlApplicationEngine *engine = nullptr;
    SingleInstance *singleInstance = nullptr;
    /// The main window and first screen being compiled ahead (preloadFirstScreen).
    QList<QQmlComponent *> preloaded{};
};

/// Reads the system's fonts and registers those embedded in the resources that it lacks.
void registerEmbeddedFonts();
/// The application's text size.
inline constexpr int kTextPixelSize = 14;
/// The application's text size until the first frame: the address screen's subtitle face.
inline constexpr int kFirstFramePixelSize = 13;
/// Makes Roboto the application font, once registered, at this size.
void useEmbeddedFonts(int pixelSize = kTextPixelSize);
/// Both, on the calling thread.
void loadEmbeddedFonts();
/// Settles how Qt draws, before the application object exists: see AppMain.cpp.
void configureDrawing();
/// Sets up the QML engine: the failure screen handler and the framework's console reports.
void prepareEngine(QQmlApplicationEngine &engine);
/// Lets `engine` find the QML modules that stand as files rather than in the resources (the
/// Analytics charts): the "qml" folder beside the executable, else the build's.
void addFileImportPaths(QQmlEngine &engine);
/// Starts compiling the main window and the first screen, and resolving their imports, on the
/// engine's loader thread, while start-up's other steps run on this one. Returns the components
/// loading them, for start-up to drop once the first screen is built.
QList<QQmlComponent *> preloadFirstScreen(QQmlApplicationEngine &engine);

namespace Startup {
/// @brief The start-up chain: every step awaited before the next.
QCoro::Task<> appMain(AppContext context);
} // namespace Startup

/// Replaces every window of the application with the failure screen (once).
void showFailureScreen(QQmlApplicationEngine &engine, const struct FailureInfo &info);
