import QtQuick
import Mendora.Ui

// A lasting strip above the board while the server refuses this PC's registration: messages meant for
// whoever is signed in here may not reach it until it registers again.
Rectangle {
    id: strip
    objectName: "deviceNotice"
    property string notice
    visible: notice !== ""
    implicitHeight: visible ? line.implicitHeight + 20 : 0
    color: AppTheme.alpha(AppTheme.warning, 0.15)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: line.text
    MdIcon {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "error"
        size: 18
        color: AppTheme.warning
    }
    Text {
        id: line
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        wrapMode: Text.Wrap
        text: "This PC is not registered for your messages: " + strip.notice
        color: AppTheme.silver
        font.pixelSize: 13
    }
}
