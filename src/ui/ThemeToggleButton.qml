import QtQuick
import QtQuick.Controls
import Mendora.Ui

// The theme chip: a tap moves to the next palette, a long press opens the picker.
Rectangle {
    id: chip
    implicitWidth: content.implicitWidth + 20
    implicitHeight: content.implicitHeight + 12
    radius: 8
    color: AppTheme.card
    border.width: 1
    border.color: AppTheme.alpha(AppTheme.silverDim, 0.3)
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: "Theme: " + ThemeService.label
    Accessible.description: "Tap to cycle  |  Hold to pick"
    Accessible.onPressAction: ThemeService.cycleTheme()

    function openPicker() { picker.open() }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 5
        MdIcon {
            name: ThemeService.icon
            size: 15
            color: AppTheme.silver
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: ThemeService.label
            color: AppTheme.silver
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Rectangle { // keyboard focus ring
        anchors.fill: parent
        anchors.margins: -3
        radius: chip.radius + 3
        color: "transparent"
        border.width: 2
        border.color: AppTheme.silver
        visible: chip.activeFocus
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        pressAndHoldInterval: 500
        cursorShape: Qt.PointingHandCursor
        onClicked: ThemeService.cycleTheme()
        onPressAndHold: chip.openPicker()
    }

    Keys.onSpacePressed: ThemeService.cycleTheme()
    Keys.onReturnPressed: ThemeService.cycleTheme()
    Keys.onEnterPressed: ThemeService.cycleTheme()
    Keys.onMenuPressed: chip.openPicker()

    MdToolTip {
        visible: area.containsMouse || chip.activeFocus
        text: "Theme: " + ThemeService.label + "\nTap to cycle  |  Hold to pick"
    }

    ThemePicker { id: picker }
}
