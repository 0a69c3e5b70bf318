import QtQuick
import Mendora.Ui

// A filled text box of the settings form; its border turns orange while it has the focus. Extra
// buttons (the password's eye) go at its right end.
Rectangle {
    id: box
    property string value
    property string hint
    property string accessibleName
    property bool digits: false
    property bool obscured: false
    property alias input: input
    property alias trailing: trailingRow.data
    signal edited(string text)

    implicitHeight: 44
    radius: 8
    color: AppTheme.surface
    border.width: input.activeFocus ? 1.5 : 1
    border.color: input.activeFocus ? AppTheme.accentOrange : AppTheme.alpha(AppTheme.silverDim, 0.3)

    MouseArea { // a click anywhere in the box, not only on the line of text, gives it the focus
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: input.forceActiveFocus()
    }
    TextInput {
        id: input
        anchors.left: parent.left
        anchors.right: trailingRow.left
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: box.value
        onTextEdited: box.edited(text)
        color: AppTheme.brightText
        font.pixelSize: 14
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        echoMode: box.obscured ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: box.digits ? Qt.ImhDigitsOnly : (box.obscured ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
        Accessible.role: Accessible.EditableText
        Accessible.name: box.accessibleName
        Accessible.description: box.hint // shown while the box is empty
        Text {
            textFormat: Text.PlainText
            anchors.fill: parent
            visible: input.text === ""
            text: box.hint
            color: AppTheme.alpha(AppTheme.silverDim, 0.6)
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
    }
}
