import QtQuick
import Mendora.Ui

// A flat button of an icon and a word, in one colour.
Item {
    id: button
    property string text
    property string iconName
    property color color: AppTheme.silver
    signal clicked()
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 36
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.color
        opacity: area.pressed ? 0.16 : (area.containsMouse ? 0.08 : 0)
    }
    Rectangle { // the keyboard's focus ring
        anchors.fill: parent
        radius: 8
        color: "transparent"
        visible: button.activeFocus
        border.width: 1
        border.color: button.color
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MdIcon { name: button.iconName; size: 18; color: button.color; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: button.text
            color: button.color
            font.pixelSize: 13
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
