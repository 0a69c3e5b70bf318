import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// A chat message from a colleague; a tap opens the chat, the cross only hides it. It slides open
// and shut over 220 ms.
Item {
    id: slot
    objectName: "chatToast"
    property AlertToasts toasts
    readonly property bool shown: toasts && toasts.chatVisible
    readonly property bool settled: !heightAnimation.running // done sliding
    signal openChat()

    implicitHeight: shown ? body.implicitHeight + 10 : 0
    clip: true
    visible: implicitHeight > 0 || heightAnimation.running
    Behavior on implicitHeight { NumberAnimation { id: heightAnimation; duration: 220; easing.type: Easing.InOutCubic } }

    BoxShadow {
        box: body
        offsetY: 3
        radius: 0
        blurRadius: 14
        color: AppTheme.alpha(AppTheme.chatBlue, 0x44 / 255)
    }
    Rectangle {
        id: body
        width: parent.width
        implicitHeight: row.implicitHeight + 20
        height: implicitHeight
        color: AppTheme.chatSurface
        Rectangle { width: 4; height: parent.height; color: AppTheme.chatHighlight }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 2; color: AppTheme.chatBlue }
        MouseArea {
            anchors.fill: parent
            onClicked: { slot.toasts.dismissChatToast(); slot.openChat() }
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 12
            Rectangle {
                implicitWidth: 36; implicitHeight: 36
                radius: 18
                color: AppTheme.chatBlue
                MdIcon { anchors.centerIn: parent; name: "chat_bubble"; size: 18; color: AppTheme.onAccent }
            }
            ColumnLayout {
                objectName: "chatToastMessage"
                spacing: 2
                Layout.fillWidth: true
                // What a screen reader reads (and announces politely as it appears): who wrote what.
                Accessible.role: Accessible.Notification
                Accessible.name: slot.toasts ? slot.toasts.chatSender + ": " + slot.toasts.chatText : ""
                Text {
                    objectName: "chatToastSender"
                    textFormat: Text.PlainText
                    text: slot.toasts ? slot.toasts.chatSender : ""
                    color: AppTheme.chatSender
                    font.pixelSize: 13
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "chatToastText"
                    textFormat: Text.PlainText
                    text: slot.toasts ? slot.toasts.chatText : ""
                    color: AppTheme.brightText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            ToolButton {
                objectName: "chatToastClose"
                Accessible.name: "Close"
                contentItem: MdIcon { name: "close"; size: 18; color: AppTheme.chatMuted }
                onClicked: slot.toasts.dismissChatToast()
            }
        }
    }
}
