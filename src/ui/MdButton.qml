import QtQuick
import Mendora.Ui

// A full-width screen button with an icon: outlined (border and content in the accent) or raised
// (filled, accent border, content in contentColor). While busy it shows a 20 × 20 spinner in place of its content.
// Built from Qt Quick items only, so the first screen draws before the control library is loaded.
Item {
    id: button
    property string text
    property string iconName
    property color accent: AppTheme.silver
    property color fill: "transparent"
    property bool outlined: false
    property color contentColor: accent
    property int fontPixelSize: 15
    property bool fontBold: false
    property int spinnerSize: 20
    property bool busy: false
    // While busy: with a text, a small spinner before it in place of the icon; without, the spinner alone.
    property string busyText
    readonly property bool busyWithText: busy && busyText !== ""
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
        visible: !button.busy || button.busyWithText
        Loader { // the spinners are made while busy: a button at rest holds none
            active: button.busyWithText
            visible: active
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            source: "Spinner.qml"
            onLoaded: item.color = Qt.binding(() => button.contentColor)
        }
        MdIcon {
            visible: button.iconName !== "" && !button.busy
            name: button.iconName
            size: 20
            color: button.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: text !== "" // an icon alone stays centred
            textFormat: Text.PlainText
            text: button.busyWithText ? button.busyText : button.text
            color: button.contentColor
            font.pixelSize: button.fontPixelSize
            font.weight: button.fontBold ? Font.Bold : Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Loader {
        anchors.centerIn: parent
        active: button.busy && !button.busyWithText
        width: button.spinnerSize
        height: button.spinnerSize
        source: "Spinner.qml"
        onLoaded: item.color = Qt.binding(() => button.contentColor)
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
