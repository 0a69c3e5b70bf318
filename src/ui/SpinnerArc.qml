pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui

// The turning arc of a Spinner, made only while the spinner is shown: a hidden spinner (a screen's
// loading spinner once the screen has loaded) would otherwise hold a canvas and its animation.
Canvas {
    id: arc
    required property Spinner spinner

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = arc.spinner.color
        ctx.lineWidth = arc.spinner.lineWidth
        ctx.lineCap = "round"
        ctx.beginPath()
        const r = Math.min(width, height) / 2 - arc.spinner.lineWidth
        ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
        ctx.stroke()
    }
    RotationAnimation on rotation {
        running: arc.spinner.running && arc.spinner.visible
        from: 0; to: 360
        duration: 900
        loops: Animation.Infinite
    }
    Connections {
        target: arc.spinner
        function onColorChanged() { arc.requestPaint() }
        function onLineWidthChanged() { arc.requestPaint() }
    }
}
