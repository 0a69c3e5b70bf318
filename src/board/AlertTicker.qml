import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board

// Every waiting page on one line, in the colour of the first; a tap anywhere clears them all.
AbstractButton {
    id: ticker
    objectName: "alertTicker"
    property string entries
    property color stripColor
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: entries + ", clear all"

    background: Item {
        BoxShadow { // elevation 4
            offsetY: 2
            radius: 0
            blurRadius: 6
            color: AppTheme.alpha(AppTheme.shade, 0.35)
        }
        Rectangle {
            anchors.fill: parent
            color: ticker.down ? Qt.darker(ticker.stripColor, 1.1) : ticker.stripColor
            border.width: ticker.visualFocus ? 2 : 0
            border.color: AppTheme.focusRing
        }
    }
    contentItem: Item {
        MdIcon {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "campaign"
            size: 20
            color: AppTheme.onAccent
        }
        Text {
            objectName: "tickerText"
            textFormat: Text.PlainText
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.right: chip.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: ticker.entries
            color: AppTheme.onAccent
            font.pixelSize: 13
            font.bold: true
            elide: Text.ElideRight
        }
        Rectangle {
            id: chip
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: chipText.implicitWidth + 20
            height: 24
            radius: 12
            color: AppTheme.alpha(AppTheme.shade, 0.26)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: "CLEAR ALL"
                color: AppTheme.onAccent
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 1
            }
        }
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
