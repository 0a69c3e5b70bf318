import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Profile

// My Profile: the user name, read-only, and the display name others see in chat and pages.
FocusScope {
    id: screen
    objectName: "displayNameScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property color orange: AppTheme.accentOrange

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    DisplayNameController {
        id: controller
        serverUrl: screen.serverUrl
        onLoaded: nameInput.text = displayName
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
    }
    Component.onCompleted: {
        controller.load()
        nameInput.forceActiveFocus()
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "My Profile"
        onBack: screen.screenStack.pop()
    }

    Flickable {
        id: scroller
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(24, (scroller.width - width) / 2)
            y: 24
            width: Math.min(560, scroller.width - 48)
            spacing: 0

            Rectangle { // the avatar
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88; implicitHeight: 88
                radius: 44
                color: AppTheme.alpha(screen.orange, 0.15)
                MdIcon { anchors.centerIn: parent; name: "person"; size: 44; color: screen.orange }
            }
            Item { implicitHeight: 24 }

            Text { text: "Username"; color: AppTheme.silverDim; font.pixelSize: 12 }
            Item { implicitHeight: 6 }
            Rectangle {
                objectName: "userNameBox"
                Layout.fillWidth: true
                implicitHeight: 48
                radius: 10
                color: AppTheme.surface
                Accessible.role: Accessible.StaticText
                Accessible.name: "Username: " + userNameText.text
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    MdIcon { name: "lock"; size: 18; color: AppTheme.silverDim; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        id: userNameText
                        objectName: "userNameText"
                        textFormat: Text.PlainText
                        text: controller.userName !== "" ? controller.userName : "(not set)"
                        color: controller.userName !== "" ? AppTheme.silver : AppTheme.silverDim
                        font.pixelSize: 15
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Item { implicitHeight: 20 }

            Text { text: "Display Name"; color: AppTheme.silverDim; font.pixelSize: 12 }
            Item { implicitHeight: 6 }
            FocusScope {
                id: nameField
                Layout.fillWidth: true
                implicitHeight: 52
                activeFocusOnTab: true
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: AppTheme.surface
                    border.width: nameInput.activeFocus ? 1.5 : 1
                    border.color: nameInput.activeFocus ? screen.orange : AppTheme.alpha(AppTheme.silverDim, 0.3)
                }
                MdIcon {
                    name: "badge"
                    size: 20
                    color: AppTheme.silverDim
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                TextInput {
                    id: nameInput
                    objectName: "displayNameField"
                    focus: true
                    anchors.left: parent.left
                    anchors.leftMargin: 46
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: AppTheme.brightText
                    font.pixelSize: 15
                    clip: true
                    selectByMouse: true
                    maximumLength: controller.maxLength // what the server takes: no typing past it
                    // The field itself speaks for it: its name, and the text it holds.
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Display Name"
                    Accessible.description: "e.g. Dr. Smith"
                    onAccepted: controller.save(text)
                    Text {
                        anchors.fill: parent
                        text: "e.g. Dr. Smith"
                        color: AppTheme.silverDim
                        font.pixelSize: 15
                        visible: nameInput.text.length === 0
                    }
                }
            }
            Item { implicitHeight: 16 }

            Rectangle { // the note
                Layout.fillWidth: true
                implicitHeight: noteRow.implicitHeight + 24
                radius: 10
                color: AppTheme.alpha(screen.orange, 0.08)
                border.color: AppTheme.alpha(screen.orange, 0.3)
                RowLayout {
                    id: noteRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    MdIcon { name: "info"; size: 18; color: screen.orange }
                    Text {
                        Layout.fillWidth: true
                        text: "Your display name appears in Staff Chat and page notifications"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.silverDim
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }
            Item { implicitHeight: 24 }

            AbstractButton {
                id: saveButton
                objectName: "saveDisplayNameButton"
                Layout.fillWidth: true
                implicitHeight: 52
                enabled: !controller.saving
                focusPolicy: Qt.StrongFocus
                text: controller.saved ? "Saved!" : "Save Display Name"
                Accessible.role: Accessible.Button
                Accessible.name: controller.saving ? "Saving" : text
                onClicked: controller.save(nameInput.text)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: 12
                    color: controller.saved ? AppTheme.savedGreen : (saveButton.down ? Qt.darker(screen.orange, 1.15) : screen.orange)
                    border.width: saveButton.visualFocus ? 2 : 0
                    border.color: AppTheme.focusRing
                }
                contentItem: Item {
                    Spinner {
                        anchors.centerIn: parent
                        visible: controller.saving
                        running: visible
                        color: AppTheme.onAccent
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        visible: !controller.saving
                        MdIcon {
                            name: controller.saved ? "check_circle" : "save"
                            size: 20
                            color: AppTheme.onAccent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "saveDisplayNameLabel"
                            textFormat: Text.PlainText
                            text: saveButton.text
                            color: AppTheme.onAccent
                            font.pixelSize: 15
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
    SnackBar { id: snackBar }
}
