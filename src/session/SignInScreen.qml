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
                text: controller.roomRequired || controller.loading ? "Select your name and the room you are in"
                                                                     : "Select your name"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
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
                onVisibleChanged: if (visible) form.focusName()

                SignInForm {
                    id: form
                    Layout.fillWidth: true
                    users: controller.users
                    selectedUser: controller.selectedUser
                    showRoom: controller.roomRequired
                    roomNote: "This practice has no rooms yet. Sign in, and an administrator adds them in Practice Setup."
                    rooms: controller.rooms
                    selectedRoom: controller.selectedRoom
                    pin: controller.pin
                    error: controller.error
                    busy: controller.signingIn
                    onUserChosen: (index) => controller.selectUser(index)
                    onRoomChosen: (index) => controller.selectRoom(index)
                    onPinEdited: controller.pin = form.pin
                    onSubmitted: controller.signIn()
                }
                Item { implicitHeight: 18; visible: controller.needsSetup }
                Rectangle { // a new server: its first administrator is made here
                    objectName: "newPracticeCard"
                    visible: controller.needsSetup
                    Layout.fillWidth: true
                    implicitHeight: newPractice.implicitHeight + 28
                    radius: 12
                    color: AppTheme.surface
                    border.width: 1
                    border.color: AppTheme.alpha(screen.orange, 0.5)
                    ColumnLayout {
                        id: newPractice
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        Text {
                            objectName: "newPracticeText"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: "New practice? This server has no administrator yet."
                            color: AppTheme.silver
                            font.pixelSize: 14
                        }
                        MdButton {
                            objectName: "setUpPracticeButton"
                            Layout.fillWidth: true
                            implicitHeight: 44
                            text: "Set up this practice"
                            iconName: "settings"
                            accent: screen.orange
                            contentColor: screen.orange
                            outlined: true
                            enabled: !controller.signingIn
                            onClicked: firstAdmin.openDialog()
                        }
                    }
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

    FirstAdminDialog {
        id: firstAdmin
        controller: controller
    }
    // The server's certificate is not the one trusted here (replaced since the address screen).
    ServerTrustDialog { prompt: controller.trust }
}
