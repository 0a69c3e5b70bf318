import QtQuick
import Mendora.Ui

// A short message at the bottom of the screen, in the colour and for the time its sender gives.
Rectangle {
    id: snack
    objectName: "snackBar"
    property alias text: label.text
    function show(message, tint, ms) {
        label.text = message
        color = tint
        hideTimer.interval = ms
        hideTimer.restart()
        visible = true
    }
    visible: false
    z: 100
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    width: Math.min(parent.width - 32, label.implicitWidth + 32)
    height: label.implicitHeight + 24
    radius: 6
    // A failure is announced at once (an alert); anything else politely (a notification).
    Accessible.role: ThemeService.signalsFailure(color) ? Accessible.AlertMessage : Accessible.Notification
    Accessible.name: label.text
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, snack.parent ? snack.parent.width - 64 : implicitWidth)
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 14
    }
    Timer { id: hideTimer; onTriggered: snack.visible = false }
}
