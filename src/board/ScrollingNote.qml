import QtQuick
import Mendora.Ui
import Mendora.Board

// A one-line sticky note that slides to its end and back, resting at each end, when it does not
// fit; the user cannot scroll it.
Flickable {
    id: strip
    property string text
    readonly property real maxScroll: contentWidth - width
    property bool forwards: true
    property int restTicks: 0
    readonly property int restLength: 20 // 800 ms of 40 ms ticks

    interactive: false
    clip: true
    contentWidth: label.implicitWidth
    contentHeight: height
    implicitHeight: label.implicitHeight

    Text {
        id: label
        textFormat: Text.PlainText
        text: strip.text
        leftPadding: 4
        rightPadding: 4
        height: strip.height
        verticalAlignment: Text.AlignVCenter
        color: AppTheme.stickyNoteAmber
        font.pixelSize: 11
        font.weight: Font.Medium
    }

    function tick() {
        if (width <= 0 || maxScroll <= 0)
            return
        if (restTicks > 0) {
            restTicks -= 1
            return
        }
        if (forwards) {
            if (contentX >= maxScroll) {
                forwards = false
                restTicks = restLength
            } else {
                contentX = Math.min(maxScroll, contentX + 1.5)
            }
        } else {
            if (contentX <= 0) {
                forwards = true
                restTicks = restLength
            } else {
                contentX = Math.max(0, contentX - 1.5)
            }
        }
    }
    onTextChanged: { contentX = 0; forwards = true; restTicks = 0 }
    // Ticks every 40 ms on the board's shared clock while the note has somewhere to slide.
    readonly property bool moving: visible && maxScroll > 0
    property bool registered: false
    function register(on) {
        if (on === registered)
            return
        BoardClock.users += on ? 1 : -1
        registered = on
    }
    onMovingChanged: register(moving)
    Component.onCompleted: register(moving)
    Component.onDestruction: register(false)
    Connections {
        target: BoardClock
        enabled: strip.registered
        function onTick() { strip.tick() }
    }
}
