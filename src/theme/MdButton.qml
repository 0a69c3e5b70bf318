import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora

// A full-width screen button with an icon: outlined (border and content in the accent) or raised
// (filled, accent border and content). While busy it shows a 20 × 20 spinner in place of its content.
AbstractButton {
    id: button
    property string iconName
    property color accent: AppTheme.silver
    property color fill: "transparent"
    property bool outlined: false
    property bool busy: false
    property int radius: 12

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(160, row.implicitWidth + 32)
    implicitHeight: 48
    opacity: enabled || busy ? 1.0 : 0.5
    Accessible.name: text

    background: Rectangle {
        radius: button.radius
        color: button.outlined ? "transparent" : button.fill
        border.width: button.activeFocus ? 2 : 1
        border.color: button.accent
        Rectangle { // hover and press feedback
            anchors.fill: parent
            radius: parent.radius
            color: button.accent
            opacity: button.pressed ? 0.16 : (button.hovered ? 0.08 : 0)
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 8
            visible: !button.busy
            MdIcon { name: button.iconName; size: 20; color: button.accent }
            Text {
                text: button.text
                color: button.accent
                font.pixelSize: 15
                font.weight: Font.Medium
            }
        }
        Spinner {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 20
            height: 20
            color: button.accent
        }
    }

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
