import QtQuick
import QtQuick.Controls
import Mendora.Ui

// A text button on an update banner or strip: optional icon, optional fill, a white ring when it
// has keyboard focus.
AbstractButton {
    id: button
    property string iconName
    property color textColor: AppTheme.onAccent
    property color fill: "transparent"
    property int fontSize: 12
    property bool bold: false

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 20
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 6
        color: button.fill.a > 0 ? (button.down ? Qt.darker(button.fill, 1.2) : button.fill)
                                 : AppTheme.alpha(AppTheme.onAccent, button.down ? 0.16 : (button.hovered ? 0.08 : 0))
        border.width: button.visualFocus ? 2 : 0
        border.color: AppTheme.focusRing
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            MdIcon {
                visible: button.iconName.length > 0
                name: button.iconName
                size: 14
                color: button.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: button.text
                color: button.textColor
                font.pixelSize: button.fontSize
                font.bold: button.bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
