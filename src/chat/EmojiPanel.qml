pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui

// The emoji to put into the message, in rows; a tap picks one.
Rectangle {
    id: emojiPanel
    objectName: "emojiPanel"
    // The emoji offered, in order.
    property var emoji: []
    signal picked(string emoji)

    height: Math.min(190, emojiFlow.implicitHeight + 16)
    color: AppTheme.surface
    Flickable {
        anchors.fill: parent
        anchors.margins: 8
        contentHeight: emojiFlow.implicitHeight
        clip: true
        Flow {
            id: emojiFlow
            width: parent.width
            spacing: 4
            Repeater {
                model: emojiPanel.emoji
                AbstractButton {
                    id: emojiButton
                    required property string modelData
                    objectName: "emojiButton"
                    width: 40; height: 40
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData
                    onClicked: emojiPanel.picked(modelData)
                    background: Rectangle { radius: 8; color: emojiButton.hovered ? AppTheme.alpha(AppTheme.silver, 0.1) : "transparent" }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: emojiButton.modelData
                        font.family: "Noto Color Emoji"
                        font.pixelSize: 24
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
