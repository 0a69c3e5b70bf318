pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Chat

// The chat's own sign-in, over the whole screen while no session is held: a name and a PIN.
Rectangle {
    id: overlay
    objectName: "chatSignIn"
    required property ChatController chat
    signal cancelled()
    function clearPin() { pinField.clear() }

    visible: overlay.chat.needsLogin
    color: AppTheme.alpha(AppTheme.scrim, 0.78)
    MouseArea { anchors.fill: parent } // nothing beneath is reachable
    onVisibleChanged: if (visible) nameBox.forceActiveFocus()
    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, card.height + 48)
        Rectangle {
            id: card
            width: Math.min(360, parent.width - 32)
            height: cardColumn.implicitHeight + 48
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (overlay.height - height) / 2)
            radius: 16
            color: AppTheme.surface
            border.color: AppTheme.chatBlue
            border.width: 1
            Column {
                id: cardColumn
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 12
                Row {
                    spacing: 8
                    MdIcon { name: "lock"; size: 20; color: AppTheme.silver }
                    Text { text: "Sign in to Staff Chat"; color: AppTheme.silver; font.pixelSize: 16; font.bold: true; Accessible.role: Accessible.Heading; Accessible.name: text }
                }
                Text { width: parent.width; wrapMode: Text.Wrap; text: "Pick your name and enter your PIN to start chatting."; color: AppTheme.silverDim; font.pixelSize: 12 }
                Text {
                    objectName: "loginUsersLoading"
                    visible: overlay.chat.loginUsers.length === 0
                    text: "Loading users…"
                    color: AppTheme.silverDim
                    font.pixelSize: 13
                }
                ComboBox {
                    id: nameBox
                    objectName: "loginNameBox"
                    visible: overlay.chat.loginUsers.length > 0
                    width: parent.width
                    enabled: !overlay.chat.loginBusy
                    model: overlay.chat.loginNames
                    currentIndex: overlay.chat.loginUserIndex
                    displayText: currentIndex < 0 ? "Select your name" : currentText
                    Accessible.name: "Your name"
                    onActivated: (index) => overlay.chat.chooseLoginUser(index)
                    delegate: ItemDelegate {
                        id: nameEntry
                        required property int index
                        required property string modelData
                        width: nameBox.width
                        text: modelData
                        highlighted: nameBox.highlightedIndex === index
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: nameEntry.text
                            font: nameEntry.font
                            color: ThemeService.material.onSurface
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                TextField {
                    id: pinField
                    objectName: "loginPin"
                    width: parent.width
                    enabled: !overlay.chat.loginBusy
                    echoMode: TextInput.Password
                    passwordCharacter: "•"
                    inputMethodHints: Qt.ImhDigitsOnly
                    placeholderText: "PIN"
                    font.letterSpacing: 4
                    Accessible.name: "PIN"
                    onAccepted: overlay.chat.submitLogin(text)
                }
                Text {
                    objectName: "loginError"
                    textFormat: Text.PlainText
                    visible: overlay.chat.loginError !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: overlay.chat.loginError
                    color: AppTheme.chatError
                    font.pixelSize: 13
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                MdButton {
                    objectName: "loginButton"
                    width: parent.width
                    text: "Sign in"
                    fill: AppTheme.chatBlue
                    accent: AppTheme.chatBlue
                    contentColor: AppTheme.onAccent
                    busy: overlay.chat.loginBusy
                    enabled: !overlay.chat.loginBusy
                    onClicked: overlay.chat.submitLogin(pinField.text)
                }
                MdButton {
                    objectName: "loginCancel"
                    width: parent.width
                    text: "Cancel"
                    accent: AppTheme.silverDim
                    outlined: false
                    enabled: !overlay.chat.loginBusy
                    onClicked: overlay.cancelled()
                }
            }
        }
    }
}
