/*
 * Remembers from one start to the next that OpenGL is drawn by the CPU, and then selects Qt
 * Quick's software renderer. watch reads the renderer's name when a window's scene graph starts
 * and stores a preference, which applyStored reads at the next start. applyStored must run before
 * the first window exists, because Qt cannot change the graphics API afterwards.
 */
#include "platform/RendererChoice.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>

namespace RendererChoice {

// Matches any part of the text, ignoring case: "llvmpipe (LLVM 15)" counts, an empty name does
// not.
bool isSoftwareRasterizer(const QString &renderer) {
    static const QRegularExpression software(
        QStringLiteral("llvmpipe|softpipe|swrast|software rasterizer|swiftshader|basic render driver"),
        QRegularExpression::CaseInsensitiveOption);
    return software.match(renderer).hasMatch();
}

bool applyStored() {
    // A variable that is set but empty counts as not set.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return false;
    if (!Preferences::instance().getBool(PrefKeys::softwareRenderer, false))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

// The direct connection runs the check on the emitting thread, where the GL context is current.
// Being single shot, it checks a window once, even if its scene graph is built again.
void watch(QQuickWindow *window) {
    // Runs where the scene graph starts, which may be its render thread: only the GL context is
    // read there; the setting is stored on the application's thread.
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [window] {
            if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
                return;
            QOpenGLContext *context = QOpenGLContext::currentContext();
            if (!context)
                return;
            const auto *text = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
            const QString renderer = QString::fromLatin1(text ? text : "");
            if (!isSoftwareRasterizer(renderer))
                return;
            // The name is captured by value, since this runs later, after the check has returned.
            QMetaObject::invokeMethod(
                qApp,
                [renderer] {
                    Preferences::instance().setBool(PrefKeys::softwareRenderer, true);
                    qInfo().noquote() << "Mendora: the graphics driver draws in software (" + renderer +
                                             "); from the next start the window uses Qt's software renderer";
                },
                Qt::QueuedConnection);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace RendererChoice
