import QtQuick
import Mendora.Ui

// A lasting strip above the board while the link is down and not tried again — the server's
// certificate is refused, or the server answers only over HTTPS — with what can be done about it.
Rectangle {
    id: strip
    objectName: "linkNotice"
    property string notice
    property string actionText
    signal action()
    visible: notice !== ""
    implicitHeight: visible ? Math.max(line.implicitHeight, actionButton.height) + 20 : 0
    color: AppTheme.alpha(AppTheme.danger, 0.15)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: line.text
    MdIcon {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "warning_amber"
        size: 18
        color: AppTheme.danger
    }
    Text {
        id: line
        objectName: "linkNoticeText"
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: actionButton.visible ? actionButton.left : parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        wrapMode: Text.Wrap
        text: strip.notice
        color: AppTheme.silver
        font.pixelSize: 13
    }
    MdButton {
        id: actionButton
        objectName: "linkNoticeAction"
        visible: strip.actionText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 36
        text: strip.actionText
        iconName: "lock"
        accent: AppTheme.danger
        contentColor: AppTheme.silver
        outlined: true
        fontPixelSize: 13
        onClicked: strip.action()
    }
}
