pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// Pick a room's status. The current one is marked; tapping it again still signals, so a tap is
// never silently lost. No buttons: tapping outside or Escape dismisses.
DialogFrame {
    id: dialog
    objectName: "statusDialog"
    property var room: ({ roomId: -1, name: "", statusIndex: -1 })
    readonly property var options: BoardFormat.statusOptions()
    // The icons are the view's choice; labels and colours come from the board's rules.
    readonly property var icons: ["check_circle_outline", "hourglass_top", "chair", "medical_services", "biotech", "receipt"]
    signal statusChosen(int roomId, int statusIndex)

    function openFor(r) {
        room = r
        open()
    }

    focus: true // Escape closes only while the dialog holds the focus
    preferredWidth: 360
    padding: 20
    topPadding: 14
    // Keyboard focus starts over on each opening, so Tab always leads to the first choice.
    onAboutToShow: contentItem.forceActiveFocus()
    header: Label {
        objectName: "statusDialogTitle"
        textFormat: Text.PlainText
        text: "Room Status — " + dialog.room.name
        color: AppTheme.silver
        font.pixelSize: 15
        elide: Text.ElideRight
        padding: 20
        bottomPadding: 0
    }

    contentItem: ColumnLayout {
        spacing: 6
        Repeater {
            model: dialog.options
            delegate: AbstractButton {
                id: row
                required property var modelData
                readonly property bool current: modelData.index === dialog.room.statusIndex
                readonly property color tone: modelData.color
                objectName: "statusRow" + modelData.index
                text: modelData.label
                Layout.fillWidth: true
                focusPolicy: Qt.TabFocus
                leftPadding: 12
                rightPadding: 12
                implicitHeight: 40
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: current
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    dialog.close()
                    dialog.statusChosen(dialog.room.roomId, modelData.index)
                }

                background: Rectangle {
                    radius: 8
                    color: AppTheme.alpha(row.tone, row.current ? 0.25 : (row.pressed ? 0.14 : 0.06))
                    border.width: row.current || row.visualFocus ? 1.5 : 1
                    border.color: AppTheme.alpha(row.tone, row.current || row.visualFocus ? 0.8 : 0.3)
                    Behavior on color { ColorAnimation { duration: 150 } }
                    Behavior on border.color { ColorAnimation { duration: 150 } }
                    Behavior on border.width { NumberAnimation { duration: 150 } }
                }
                contentItem: RowLayout {
                    spacing: 10
                    MdIcon { name: dialog.icons[row.modelData.index] || ""; size: 16; color: row.tone }
                    Text {
                        textFormat: Text.PlainText
                        text: row.text
                        color: row.current ? AppTheme.onAccent : row.tone
                        font.pixelSize: 13
                        font.bold: row.current
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Behavior on color { ColorAnimation { duration: 150 } }
                    }
                    MdIcon {
                        objectName: "statusCheck"
                        name: "check"
                        size: 16
                        color: AppTheme.onAccent
                        opacity: row.current ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 150 } }
                    }
                }
            }
        }
    }
}
