import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Mendora.Ui
import Mendora.Shell

// Ties the Material style of the window's controls to the current palette: colour scheme,
// accent, background and text colours follow ThemeService.
Item {
    Component.onCompleted: {
        const w = Window.window
        w.Material.theme = Qt.binding(() => ThemeService.material.dark ? Material.Dark : Material.Light)
        w.Material.primary = Qt.binding(() => ThemeService.material.primary)
        w.Material.accent = Qt.binding(() => AppTheme.silver)
        w.Material.background = Qt.binding(() => AppTheme.bg)
        w.Material.foreground = Qt.binding(() => ThemeService.material.onSurface)
    }
}
