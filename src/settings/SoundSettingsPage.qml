import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Settings

// Sound & Notifications: master switches, alert volume and quiet hours beside (or above) the tone
// library, the tone of each role and the priority order.
FocusScope {
    id: screen
    objectName: "soundSettingsPage"
    property ScreenStack screenStack
    readonly property color line: AppTheme.settingsLine
    readonly property bool wide: width > 720

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    SoundSettingsController {
        id: controller
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
        onTimeRequested: (end, hour, minute) => timePicker.openFor(end, hour, minute)
    }
    Component.onCompleted: controller.load()
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()

    Spinner { anchors.centerIn: parent; visible: controller.loading; running: visible }

    // Title bar: back, tune icon, title, MUTED while the screen's sound switch is off, Save.
    Rectangle {
        id: titleBar
        visible: !controller.loading
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: 56
        color: AppTheme.surface
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 1; color: screen.line }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 8
            spacing: 8
            BarButton { objectName: "backButton"; tip: "Back"; iconName: "arrow_back"; iconColor: AppTheme.silver; onClicked: screen.screenStack.pop() }
            MdIcon { name: "tune"; size: 20; color: AppTheme.silver }
            Text {
                text: "Sound & Notifications"
                color: AppTheme.silver
                font.pixelSize: 17
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Rectangle {
                objectName: "mutedBadge"
                visible: !controller.soundOn
                radius: 4
                color: AppTheme.alpha(AppTheme.danger, 0.2)
                border.color: AppTheme.alpha(AppTheme.danger, 0.5)
                implicitWidth: mutedText.implicitWidth + 10
                implicitHeight: mutedText.implicitHeight + 4
                Text {
                    id: mutedText
                    anchors.centerIn: parent
                    text: "MUTED"
                    color: AppTheme.danger
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 1.2
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: saveButton
                objectName: "saveSettingsButton"
                text: "Save"
                focusPolicy: Qt.StrongFocus
                implicitHeight: 40
                implicitWidth: saveRow.implicitWidth + 24
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: controller.saveFromButton()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: 8
                    color: saveButton.hovered ? AppTheme.alpha(AppTheme.silver, 0.08) : "transparent"
                    border.width: saveButton.visualFocus ? 2 : 0
                    border.color: AppTheme.silver
                }
                contentItem: Item {
                    Row {
                        id: saveRow
                        anchors.centerIn: parent
                        spacing: 6
                        MdIcon { name: "check"; size: 18; color: AppTheme.silver; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "Save"; color: AppTheme.silver; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }

    // Both layouts are built; the window's width shows one. Wide: the sections in a 320-pixel
    // column beside the tabs.
    Item {
        visible: !controller.loading && screen.wide
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Flickable {
            id: leftColumn
            width: 320
            height: parent.height
            contentHeight: leftSections.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            SoundSections { id: leftSections; x: 16; y: 16; width: 320 - 32; settings: controller; wide: true }
        }
        Rectangle { x: 320; width: 1; height: parent.height; color: screen.line }
        SoundTabBar { id: wideTabs; x: 321; width: parent.width - 321; settings: controller }
        Flickable {
            x: 321
            y: wideTabs.height
            width: parent.width - 321
            height: parent.height - wideTabs.height
            contentHeight: widePages.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            SoundTabPages { id: widePages; width: parent.width; settings: controller }
        }
    }

    // Narrow: one page; the tab bar stays at the top once scrolled up to it.
    Flickable {
        id: narrow
        visible: !controller.loading && !screen.wide
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: narrowSections.implicitHeight + 32 + narrowTabs.height + narrowPages.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        SoundSections { id: narrowSections; x: 16; y: 16; width: narrow.width - 32; settings: controller; wide: false }
        SoundTabPages {
            id: narrowPages
            y: narrowSections.implicitHeight + 32 + narrowTabs.height
            width: narrow.width
            settings: controller
        }
        SoundTabBar {
            id: narrowTabs
            z: 1
            readonly property real natural: narrowSections.implicitHeight + 32
            y: Math.max(natural, narrow.contentY)
            width: narrow.width
            settings: controller
        }
    }

    TimePickerDialog { id: timePicker; onChosen: (end, hour, minute) => controller.chooseQuietTime(end, hour, minute) }
    SnackBar { id: snackBar }
}
