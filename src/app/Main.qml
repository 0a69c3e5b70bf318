import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Mendora

// The one main window. Start-up creates it hidden, applies the window options, shows it and, as its
// last step, sets rootReady so the application root is built inside it.
ApplicationWindow {
    id: window
    visible: false
    title: "Mendora"
    property bool rootReady: false

    font.family: "Roboto"
    Material.theme: ThemeService.material.dark ? Material.Dark : Material.Light
    Material.primary: ThemeService.material.primary
    Material.accent: AppTheme.silver
    Material.background: AppTheme.bg
    Material.foreground: ThemeService.material.onSurface
    color: AppTheme.bg

    Loader {
        id: root
        anchors.fill: parent
        active: window.rootReady
        sourceComponent: Component { MendoraApp {} }
    }
}
