import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// Edit a room's sticky note. Save hands over the field as typed; trimming is the board's rule,
// so a field of spaces clears the note the same way Clear does.
DialogFrame {
    id: dialog
    objectName: "stickyNoteDialog"
    property var room: ({ roomId: -1, name: "", note: "" })
    // What the server accepts; a longer note is refused here, where the text can still be cut.
    property int maxLength: 1000
    readonly property bool tooLong: field.length > maxLength
    signal noteSaved(int roomId, string text)

    function openFor(r) {
        room = r
        field.text = r.note || ""
        open()
    }
    function finish(text) {
        dialog.close()
        dialog.noteSaved(dialog.room.roomId, text)
    }

    focus: true // Escape closes only while the dialog holds the focus
    padding: 20
    topPadding: 16
    onOpened: {
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }

    header: RowLayout {
        spacing: 8
        MdIcon { name: "sticky_note_2"; size: 20; color: AppTheme.stickyNoteAmber; Layout.leftMargin: 20; Layout.topMargin: 20 }
        Label {
            objectName: "stickyNoteTitle"
            textFormat: Text.PlainText
            text: dialog.room.name
            color: AppTheme.silver
            font.pixelSize: 16
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.rightMargin: 20
            Layout.topMargin: 20
        }
    }

    contentItem: Rectangle {
        // Three lines of text; a longer note scrolls inside the field.
        implicitHeight: metrics.lineSpacing * 3 + field.topPadding + field.bottomPadding
        implicitWidth: 300
        color: AppTheme.card
        radius: 8
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? AppTheme.silver : AppTheme.alpha(AppTheme.silverDim, 0.4)
        FontMetrics { id: metrics; font: field.font }
        ScrollView {
            anchors.fill: parent
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextArea {
                id: field
                objectName: "stickyNoteField"
                textFormat: TextEdit.PlainText
                wrapMode: TextArea.Wrap
                color: AppTheme.silver
                font.pixelSize: 14
                placeholderText: "Add a note for this room…"
                placeholderTextColor: AppTheme.alpha(AppTheme.silverDim, 0.7)
                selectByMouse: true
                leftPadding: 12
                rightPadding: 12
                topPadding: 10
                bottomPadding: 10
                topInset: 0
                bottomInset: 0
                background: null
                Accessible.name: "Sticky note"
            }
        }
    }

    // Laid out by hand: a button box would reorder the actions by the platform's convention.
    footer: Item {
        implicitHeight: actions.implicitHeight + 16
        Text {
            objectName: "stickyNoteCount"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: field.length + " / " + dialog.maxLength
            color: dialog.tooLong ? AppTheme.danger : AppTheme.alpha(AppTheme.silverDim, 0.8)
            font.pixelSize: 12
            font.bold: dialog.tooLong
            Accessible.role: Accessible.StaticText
            Accessible.name: dialog.tooLong ? "Note too long: " + text + " characters" : text + " characters"
        }
        RowLayout {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Button {
                objectName: "stickyNoteCancel"
                flat: true
                contentItem: Text { text: "Cancel"; color: AppTheme.silverDim; font.pixelSize: 14 }
                Accessible.name: "Cancel"
                onClicked: dialog.close()
            }
            Button {
                objectName: "stickyNoteClear"
                flat: true
                contentItem: Text { text: "Clear"; color: AppTheme.destructiveRed; font.pixelSize: 14 }
                Accessible.name: "Clear"
                onClicked: dialog.finish("")
            }
            Button {
                objectName: "stickyNoteSave"
                flat: true
                enabled: !dialog.tooLong
                contentItem: Text {
                    text: "Save"
                    color: parent.enabled ? AppTheme.silver : AppTheme.alpha(AppTheme.silverDim, 0.5)
                    font.pixelSize: 14
                    font.bold: true
                }
                Accessible.name: "Save"
                onClicked: dialog.finish(field.text)
            }
        }
    }
}
