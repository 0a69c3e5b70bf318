import QtQuick
import Mendora.Ui
import Mendora.Session

// The server address field: a server icon in front, a floating "Server Address" label on the
// rounded outline, a URL keyboard. Qt Quick items only (see MdButton).
FocusScope {
    id: field
    property alias text: input.text
    readonly property bool floating: input.activeFocus || input.text.length > 0
    signal accepted()
    signal textEdited()
    function selectAll() { input.selectAll() }

    implicitHeight: 56
    implicitWidth: 320
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.name: "Server Address"

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 12
        color: AppTheme.surface
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? AppTheme.silver : AppTheme.silverDim
    }
    // The icon at the buttons' size, the text and the label at the subtitle's: every other size of
    // a face would cost the first frame a font engine of its own.
    MdIcon {
        name: "dns"
        size: 20
        color: input.activeFocus ? AppTheme.silver : AppTheme.silverDim
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
    }
    TextInput {
        id: input
        focus: true
        anchors.left: parent.left
        anchors.leftMargin: 48
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        color: AppTheme.silver
        font.pixelSize: 13
        clip: true
        selectByMouse: true
        selectionColor: AppTheme.alpha(AppTheme.silver, 0.3)
        selectedTextColor: AppTheme.silver
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onAccepted: field.accepted()
        onTextEdited: field.textEdited()
        Text { // hint
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: field.floating && input.text.length === 0
            text: "http://192.168.1.x:8000"
            color: AppTheme.alpha(AppTheme.silverDim, 0.5)
            font: input.font
        }
    }
    MouseArea { // a click anywhere in the frame puts the cursor in the text
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
    }
    Rectangle { // the gap in the outline behind the floating label
        visible: field.floating
        x: label.x - 4
        y: label.y
        width: label.implicitWidth + 8
        height: label.implicitHeight
        color: AppTheme.bg
    }
    Text {
        id: label
        text: "Server Address"
        color: input.activeFocus ? AppTheme.silver : AppTheme.silverDim
        font.pixelSize: 13
        x: field.floating ? 14 : 48
        y: field.floating ? -implicitHeight / 2 : (field.height - implicitHeight) / 2
    }
}
