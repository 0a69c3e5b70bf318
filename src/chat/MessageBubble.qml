import QtQuick
import Mendora.Ui

// One message: mine at the right in the chat's blue, a colleague's at the left with their initial.
Item {
    id: bubbleRow
    required property string displayName
    required property string initial
    required property string message
    required property string time
    required property bool mine
    objectName: "bubble"
    // The widest a bubble grows before its text wraps.
    property real maxBubbleWidth: 400
    width: bubbleRow.ListView.view ? bubbleRow.ListView.view.width : 0
    height: bubble.height
    Accessible.role: Accessible.StaticText
    Accessible.name: (mine ? "You" : displayName) + ": " + message + ", " + time
    Rectangle {
        id: otherAvatar
        visible: !bubbleRow.mine
        width: 28; height: 28; radius: 14
        anchors.bottom: parent.bottom
        color: AppTheme.chatBubble
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: bubbleRow.initial; color: AppTheme.brightText; font.pixelSize: 12; font.bold: true }
    }
    Rectangle {
        id: bubble
        objectName: "bubbleBox"
        readonly property real maxWidth: bubbleRow.maxBubbleWidth
        x: bubbleRow.mine ? parent.width - width : otherAvatar.width + 8
        width: Math.min(maxWidth, Math.max(senderText.implicitWidth, natural.implicitWidth, timeText.implicitWidth) + 24)
        height: bubbleColumn.implicitHeight + 16
        radius: 16
        color: bubbleRow.mine ? AppTheme.chatBlue : AppTheme.chatBubble
        // The corner nearest the sender is the sharp one.
        Rectangle {
            width: 16; height: 16
            anchors.bottom: parent.bottom
            anchors.right: bubbleRow.mine ? parent.right : undefined
            anchors.left: bubbleRow.mine ? undefined : parent.left
            radius: 4
            color: parent.color
        }
        Text { // the text's own width, unwrapped
            id: natural
            visible: false
            textFormat: Text.PlainText
            text: bubbleRow.message
            font.pixelSize: 14
        }
        Column {
            id: bubbleColumn
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 2
            Text {
                id: senderText
                textFormat: Text.PlainText
                visible: !bubbleRow.mine
                elide: Text.ElideRight
                width: parent.width
                text: bubbleRow.displayName
                color: AppTheme.chatLight
                font.pixelSize: 11
                font.bold: true
            }
            Text {
                id: bodyText
                objectName: "bubbleText"
                width: parent.width
                horizontalAlignment: bubbleRow.mine ? Text.AlignRight : Text.AlignLeft
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: bubbleRow.message
                color: AppTheme.brightText
                font.pixelSize: 14
            }
            Text {
                id: timeText
                textFormat: Text.PlainText
                anchors.right: bubbleRow.mine ? parent.right : undefined
                text: bubbleRow.time
                color: AppTheme.chatTime
                font.pixelSize: 10
            }
        }
    }
}
