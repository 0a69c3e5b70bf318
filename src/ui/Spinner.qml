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

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = spinner.color
            ctx.lineWidth = spinner.lineWidth
            ctx.lineCap = "round"
            ctx.beginPath()
            const r = Math.min(width, height) / 2 - spinner.lineWidth
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimation on rotation {
            running: spinner.running && spinner.visible
            from: 0; to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
    onColorChanged: arc.requestPaint()
}
