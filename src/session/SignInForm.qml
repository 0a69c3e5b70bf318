import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session

// The sign-in form: name, PIN, the room when asked for, the server's refusal and the button. The
// sign-in screen and the chat's own sign-in both use it; they keep the state and do the signing in.
ColumnLayout {
    id: form
    // The staff list ({"label"}) and the chosen entry: the drop-down's own, so that it follows the
    // lists and the choices as they come.
    property alias users: userBox.model
    property alias selectedUser: userBox.currentIndex
    // The room list ({"label"}) and the chosen entry, shown only with showRoom.
    property bool showRoom: true
    property alias rooms: roomBox.model
    property alias selectedRoom: roomBox.currentIndex
    // Said in the room's place when no room is asked for ("" says nothing).
    property string roomNote
    property alias pin: pinField.text
    property string error
    property bool busy: false
    property color accent: AppTheme.accentOrange
    property string buttonText: "Sign In"
    signal userChosen(int index)
    signal roomChosen(int index)
    signal pinEdited()
    signal submitted()
    // The keyboard starts at the name.
    function focusName() { userBox.forceActiveFocus() }
    function clearPin() { pinField.clear() }

    spacing: 0

    FormLabel { text: "Your Name" }
    Item { implicitHeight: 6 }
    FormDropDown {
        id: userBox
        objectName: "userDropDown"
        Layout.fillWidth: true
        focus: true
        onActivated: (index) => form.userChosen(index)
        iconName: "person"
        label: "Your Name"
        hint: "Select your name"
        focusColor: form.accent
        enabled: !form.busy
    }
    Item { implicitHeight: 16 }
    FormLabel { text: "PIN" }
    Item { implicitHeight: 6 }
    PinField {
        id: pinField
        objectName: "pinField"
        Layout.fillWidth: true
        focusColor: form.accent
        enabled: !form.busy
        onTextEdited: form.pinEdited()
        onAccepted: form.submitted()
    }
    Item { implicitHeight: 16; visible: form.showRoom }
    FormLabel { text: "Your Room"; visible: form.showRoom }
    Item { implicitHeight: 6; visible: form.showRoom }
    FormDropDown {
        id: roomBox
        objectName: "roomDropDown"
        visible: form.showRoom
        Layout.fillWidth: true
        onActivated: (index) => form.roomChosen(index)
        iconName: "meeting_room"
        label: "Your Room"
        hint: "Select the room you are in"
        focusColor: form.accent
        enabled: !form.busy
    }
    Item { implicitHeight: 16; visible: !form.showRoom && form.roomNote !== "" }
    RowLayout {
        objectName: "roomNote"
        visible: !form.showRoom && form.roomNote !== ""
        Layout.fillWidth: true
        spacing: 8
        MdIcon { name: "meeting_room"; size: 18; color: AppTheme.silverDim }
        Text {
            objectName: "roomNoteText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: form.roomNote
            color: AppTheme.silverDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    Item { implicitHeight: 14; visible: form.error !== "" }
    RowLayout {
        objectName: "errorRow"
        visible: form.error !== ""
        Layout.fillWidth: true
        spacing: 8
        Accessible.role: Accessible.AlertMessage
        Accessible.name: form.error
        MdIcon { name: "error_outline"; size: 18; color: AppTheme.errorRed }
        Text {
            objectName: "errorText"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: form.error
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
        text: form.buttonText
        accent: form.accent
        fill: form.accent
        contentColor: AppTheme.onAccent
        fontPixelSize: 16
        fontBold: true
        spinnerSize: 22
        busy: form.busy
        enabled: !form.busy
        onClicked: form.submitted()
    }
}
