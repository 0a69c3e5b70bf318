#pragma once

#include <QString>

class QQuickWindow;

/// @brief Which renderer draws the windows. A PC without a usable graphics driver still offers
/// OpenGL, drawn in software by the CPU (Mesa's llvmpipe): there every frame redraws the whole
/// window and a pulsing board costs more than a core. Qt's software renderer redraws only what
/// changed. The first window notices such a driver and the next start uses the software renderer.
namespace RendererChoice {

/// Whether a GL renderer string names a software rasterizer.
bool isSoftwareRasterizer(const QString &renderer);

/// Before the first window: the software renderer when it was chosen before, unless the user chose
/// a renderer in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND). Whether it applied it.
bool applyStored();

/// Watches the window's scene graph as it starts: OpenGL drawn in software is remembered.
void watch(QQuickWindow *window);

} // namespace RendererChoice
