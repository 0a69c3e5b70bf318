import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session

// Signs a member of staff in on this PC and records the room the PC stands in.
FocusScope {
    id: screen
    objectName: "signInScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property color orange: AppTheme.accentOrange

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    SignInController {
        id: controller
        serverUrl: screen.serverUrl
        onSignedIn: (url) => screen.screenStack.replaceAll("dashboard", { serverUrl: url })
    }
    Component.onCompleted: controller.start()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 84
                Layout.preferredHeight: 84
                source: "image://assets/md_logo.png"
                sourceSize.width: 84; sourceSize.height: 84
                smooth: true
                Accessible.ignored: true
            }
            Item { implicitHeight: 16 }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Sign In"
                color: AppTheme.silver
                font.pixelSize: 24
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { implicitHeight: 4 }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Select your name and the room you are in"
                color: AppTheme.silverDim
                font.pixelSize: 13
            }
            Item { implicitHeight: 28 }

            Item { implicitHeight: 40; visible: controller.loading }
            Spinner {
                objectName: "loadingSpinner"
                visible: controller.loading
                running: controller.loading
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 36
                implicitHeight: 36
                lineWidth: 4
                color: screen.orange
            }
            Item { implicitHeight: 40; visible: controller.loading }

            ColumnLayout {
                visible: !controller.loading
                Layout.fillWidth: true
                spacing: 0
                // The form appears once the lists are in: the keyboard starts at the name.
                onVisibleChanged: if (visible) userBox.forceActiveFocus()

                FormLabel { text: "Your Name" }
                Item { implicitHeight: 6 }
                FormDropDown {
                    id: userBox
                    objectName: "userDropDown"
                    Layout.fillWidth: true
                    focus: true
                    model: controller.users
                    currentIndex: controller.selectedUser
                    onActivated: (index) => controller.selectUser(index)
                    iconName: "person"
                    label: "Your Name"
                    hint: "Select your name"
                    enabled: !controller.signingIn
                }
                Item { implicitHeight: 16 }
                FormLabel { text: "PIN" }
                Item { implicitHeight: 6 }
                PinField {
                    id: pinField
                    objectName: "pinField"
                    Layout.fillWidth: true
                    text: controller.pin
                    onTextEdited: controller.pin = text
                    onAccepted: controller.signIn()
                }
                Item { implicitHeight: 16 }
                FormLabel { text: "Your Room" }
                Item { implicitHeight: 6 }
                FormDropDown {
                    objectName: "roomDropDown"
                    Layout.fillWidth: true
                    model: controller.rooms
                    currentIndex: controller.selectedRoom
                    onActivated: (index) => controller.selectRoom(index)
                    iconName: "meeting_room"
                    label: "Your Room"
                    hint: "Select the room you are in"
                    enabled: !controller.signingIn
                }

                Item { implicitHeight: 14; visible: controller.error !== "" }
                RowLayout {
                    objectName: "errorRow"
                    visible: controller.error !== ""
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: controller.error
                    MdIcon { name: "error_outline"; size: 18; color: AppTheme.errorRed }
                    Text {
                        objectName: "errorText"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: controller.error
                        color: AppTheme.signInErrorText
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }

                Item { implicitHeight: 28 }
                MdButton {
                    objectName: "signInButton"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    text: "Sign In"
                    accent: screen.orange
                    fill: screen.orange
                    contentColor: AppTheme.onAccent
                    fontPixelSize: 16
                    fontBold: true
                    spinnerSize: 22
                    busy: controller.signingIn
                    enabled: !controller.signingIn
                    onClicked: controller.signIn()
                }
                Item { implicitHeight: 10 }
                MdButton {
                    objectName: "exitButton"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 120
                    implicitHeight: 40
                    text: "Exit"
                    accent: "transparent"
                    contentColor: AppTheme.silverDim
                    fontPixelSize: 14
                    enabled: !controller.signingIn
                    onClicked: controller.exitApp()
                }
            }
        }
    }
}
