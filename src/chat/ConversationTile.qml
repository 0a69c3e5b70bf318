import QtQuick
import QtQuick.Controls
import Mendora.Ui

// One conversation in the list: who, the last line, the unread count; the open one is marked.
ItemDelegate {
    id: tile
    required property int index
    required property int userId
    required property string displayName
    required property string preview
    required property string badge
    required property bool selected
    objectName: "conversationTile"
    signal chosen()
    width: tile.ListView.view ? tile.ListView.view.width : 0
    height: 64
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName
    Accessible.description: (badge !== "" ? badge + " unread. " : "") + preview
    Accessible.selected: selected
    onClicked: {
        tile.ListView.view.currentIndex = tile.index
        tile.chosen()
    }
    background: Rectangle {
        color: tile.selected ? AppTheme.alpha(AppTheme.chatBlue, 40 / 255)
             : tile.ListView.view && tile.ListView.view.activeFocus && tile.ListView.view.currentIndex === tile.index
               ? AppTheme.alpha(AppTheme.silver, 0.12)
             : tile.hovered ? AppTheme.alpha(AppTheme.silver, 0.05) : "transparent"
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            width: 3
            height: parent.height
            color: AppTheme.chatBlue
            opacity: tile.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
    }
    contentItem: Item {
        ChatAvatar { id: tileAvatar; x: 4; anchors.verticalCenter: parent.verticalCenter; everyone: tile.userId === -1 }
        Column {
            anchors.left: tileAvatar.right
            anchors.leftMargin: 12
            anchors.right: badgePill.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: tile.displayName
                color: AppTheme.silver
                font.pixelSize: 14
                font.bold: tile.selected
            }
            Text {
                objectName: "tilePreview"
                textFormat: Text.PlainText
                visible: text !== ""
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                text: tile.preview.replace(/\n/g, " ")
                color: AppTheme.silverDim
                font.pixelSize: 12
            }
        }
        Rectangle {
            id: badgePill
            objectName: "tileBadge"
            visible: tile.badge !== ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(20, badgeText.implicitWidth + 12)
            height: 20
            radius: 10
            color: AppTheme.chatLight
            Text { id: badgeText; textFormat: Text.PlainText; anchors.centerIn: parent; text: tile.badge; color: AppTheme.onAccent; font.pixelSize: 11; font.bold: true }
        }
    }
}
