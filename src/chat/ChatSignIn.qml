pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Session
import Mendora.Chat

// The chat's own sign-in, over the whole screen while no session is held: the sign-in form's name
// and PIN.
Rectangle {
    id: overlay
    objectName: "chatSignIn"
    required property ChatController chat
    signal cancelled()
    function clearPin() { form.clearPin() }

    visible: overlay.chat.needsLogin
    color: AppTheme.alpha(AppTheme.scrim, 0.78)
    MouseArea { anchors.fill: parent } // nothing beneath is reachable
    onVisibleChanged: if (visible) form.focusName()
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
                Text { width: parent.width; wrapMode: Text.Wrap; text: "Pick your name and enter your PIN to start chatting."; color: AppTheme.silverDim; font.pixelSize: 12; Accessible.role: Accessible.StaticText; Accessible.name: text }
                Text {
                    objectName: "loginUsersLoading"
                    visible: overlay.chat.loginUsers.length === 0
                    text: "Loading users…"
                    color: AppTheme.silverDim
                    font.pixelSize: 13
                }
                SignInForm {
                    id: form
                    visible: overlay.chat.loginUsers.length > 0
                    width: parent.width
                    showRoom: false
                    accent: AppTheme.chatBlue
                    buttonText: "Sign in"
                    users: overlay.chat.loginUsers
                    selectedUser: overlay.chat.loginUserIndex
                    error: overlay.chat.loginError
                    busy: overlay.chat.loginBusy
                    onUserChosen: (index) => overlay.chat.chooseLoginUser(index)
                    onSubmitted: overlay.chat.submitLogin(form.pin)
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
