import QtQuick
import Mendora

// A full-width screen button with an icon: outlined (border and content in the accent) or raised
// (filled, accent border and content). While busy it shows a 20 × 20 spinner in place of its content.
// Built from Qt Quick items only, so the first screen draws before the control library is loaded.
Item {
    id: button
    property string text
    property string iconName
    property color accent: AppTheme.silver
    property color fill: "transparent"
    property bool outlined: false
    property bool busy: false
    property int radius: 12
    readonly property bool pressed: area.pressed
    signal clicked()

    implicitWidth: Math.max(160, row.implicitWidth + 32)
    implicitHeight: 48
    activeFocusOnTab: true
    opacity: enabled || busy ? 1.0 : 0.5

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: button.outlined ? "transparent" : button.fill
        border.width: button.activeFocus ? 2 : 1
        border.color: button.accent
    }
    Rectangle { // hover and press feedback
        anchors.fill: parent
        radius: button.radius
        color: button.accent
        opacity: area.pressed ? 0.16 : (area.containsMouse ? 0.08 : 0)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        visible: !button.busy
        MdIcon {
            name: button.iconName
            size: 20
            color: button.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            color: button.accent
            font.pixelSize: 15
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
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
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    Keys.onSpacePressed: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
