import QtQuick
import Mendora.Ui
import Mendora.Shell

// The one main window. Start-up creates it hidden, applies the window options, shows it and, as its
// last step, sets rootReady so the application root is built inside it. The first screen is drawn
// with Qt Quick items alone; the control library (Material style) is loaded right after that first
// frame, when controlsReady is set, and from then on follows the palette.
Window {
    id: window
    visible: false
    title: "Mendora"
    color: AppTheme.bg
    property bool rootReady: false
    property bool controlsReady: false

    Loader {
        id: root
        anchors.fill: parent
        active: window.rootReady
        focus: true
        sourceComponent: Component { MendoraApp {} }
    }
    Loader {
        active: window.controlsReady
        source: "ControlsTheme.qml"
    }
}
