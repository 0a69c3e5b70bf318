pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Session

// Why the address could not be used, read as an alert. Made only while there is an error: its icon
// face and its items would otherwise be built, and laid out, on every start.
Rectangle {
    id: box
    required property ServerConfigController serverConfig

    implicitHeight: errorRow.implicitHeight + 24
    radius: 8
    color: AppTheme.alpha(AppTheme.danger, 0.15)
    border.width: 1
    border.color: AppTheme.alpha(AppTheme.danger, 0.4)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: box.serverConfig.error
    Row {
        id: errorRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8
        MdIcon {
            id: errorIcon
            name: "warning_amber"
            size: 16
            color: AppTheme.danger
        }
        Text {
            objectName: "errorText"
            textFormat: Text.PlainText
            width: errorRow.width - errorIcon.width - errorRow.spacing
            text: box.serverConfig.error
            color: AppTheme.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
