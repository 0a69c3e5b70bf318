pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Chat

// The message field, with the emoji toggle before it and Send after it. Enter sends, Shift+Enter
// starts a new line, and the field grows with its text.
Rectangle {
    id: bar
    required property ChatController chat
    // Whether the emoji panel is open: the screen holds it, the bar asks for changes.
    property bool showEmoji
    // The tallest the bar grows with its text.
    property real maxHeight: 400
    readonly property alias field: input
    signal emojiToggled()
    signal emojiDismissed()
    signal fieldTouched()
    signal sendRequested()

    height: Math.min(inputRow.implicitHeight + 16, bar.maxHeight)
    color: AppTheme.surface
    Row {
        id: inputRow
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 16
        spacing: 8
        ToolButton {
            id: emojiToggle
            objectName: "emojiToggle"
            anchors.bottom: parent.bottom
            focusPolicy: Qt.TabFocus
            Accessible.name: bar.showEmoji ? "Keyboard" : "Emoji"
            Keys.onReturnPressed: clicked()
            onClicked: bar.emojiToggled()
            contentItem: MdIcon {
                name: bar.showEmoji ? "keyboard" : "insert_emoticon"
                size: 22
                color: bar.showEmoji ? AppTheme.chatBlue : AppTheme.silverDim
            }
        }
        Rectangle {
            width: parent.width - emojiToggle.width - sendButton.width - 2 * parent.spacing
            height: Math.min(Math.max(40, input.implicitHeight + 8), bar.maxHeight - 16)
            radius: Math.min(20, height / 2)
            color: AppTheme.card
            Flickable {
                id: inputFlick
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                contentHeight: input.implicitHeight
                clip: true
                TextArea.flickable: TextArea {
                    id: input
                    objectName: "messageInput"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    persistentSelection: true // an emoji replaces what was selected
                    color: AppTheme.silver
                    font.pixelSize: 14
                    // The hint names a colleague: drawn below as plain text, since the style's
                    // placeholder would draw markup in a name.
                    readonly property string hint: "Message " + (bar.chat.selectedName !== "" ? bar.chat.selectedName : "someone") + "…"
                    background: null
                    leftPadding: 0
                    rightPadding: 0
                    Accessible.name: hint
                    onTextChanged: bar.chat.draft = text
                    onActiveFocusChanged: if (activeFocus) { bar.fieldTouched(); bar.emojiDismissed() }
                    // A tap or a key in the field, focused already, closes the emoji panel too.
                    onPressed: bar.emojiDismissed()
                    Keys.onPressed: (event) => { bar.emojiDismissed(); event.accepted = false }
                    // Enter sends; Shift+Enter starts a new line.
                    Keys.onReturnPressed: (event) => {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        bar.sendRequested()
                    }
                    Keys.onEnterPressed: bar.sendRequested()
                    // Tab moves on, as from any other field: a chat line has no use for a tab
                    // character, and a keyboard user would be held in the field.
                    Keys.onTabPressed: sendButton.forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: emojiToggle.forceActiveFocus(Qt.BacktabFocusReason)
                    Text {
                        objectName: "messageHint"
                        textFormat: Text.PlainText
                        x: input.leftPadding
                        y: input.topPadding
                        width: input.width - input.leftPadding - input.rightPadding
                        visible: input.length === 0 && input.preeditText === ""
                        text: input.hint
                        color: AppTheme.silverDim
                        font: input.font
                        elide: Text.ElideRight
                    }
                }
            }
        }
        AbstractButton {
            id: sendButton
            objectName: "sendButton"
            anchors.bottom: parent.bottom
            width: 40; height: 40
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Send"
            Keys.onReturnPressed: clicked()
            onClicked: bar.sendRequested()
            background: Rectangle { radius: 20; color: AppTheme.chatBlue; border.width: sendButton.visualFocus ? 2 : 0; border.color: AppTheme.focusRing }
            contentItem: Item {
                MdIcon { anchors.centerIn: parent; visible: !bar.chat.sending; name: "send"; size: 18; color: AppTheme.onAccent }
                Spinner { anchors.centerIn: parent; visible: bar.chat.sending; running: visible; width: 18; height: 18; color: AppTheme.onAccent }
            }
        }
    }
}
