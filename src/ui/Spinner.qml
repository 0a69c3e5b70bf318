import QtQuick
import Mendora.Ui

// An indeterminate progress spinner: an open arc that turns, drawn without shaders.
Item {
    id: spinner
    property color color: AppTheme.silver
    property bool running: true
    property real lineWidth: 2.5
    implicitWidth: 20
    implicitHeight: 20
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Working"

    Loader {
        anchors.fill: parent
        active: spinner.visible
        Component.onCompleted: setSource("SpinnerArc.qml", { spinner: spinner })
    }
}
