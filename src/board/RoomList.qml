import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora

// A plain list of the board's rooms with their status, note and waiting page, and the actions on
// each. It stands in for the grid of room cards.
ListView {
    id: list
    property DashboardController dashboard
    readonly property var statusLabels: ["Available", "Patient Waiting", "Patient Seated", "Ready for Doctor",
                                         "Doctor Exam", "Checkout"]
    model: dashboard.rooms
    clip: true
    spacing: 6
    topMargin: 12
    bottomMargin: 12
    ScrollBar.vertical: ScrollBar {}

    delegate: Rectangle {
        id: row
        required property int roomId
        required property string name
        required property string statusLabel
        required property color statusColor
        required property color cardColor
        required property string note
        required property bool alerting
        required property string pageType
        required property color pageColor
        required property bool snoozed
        width: ListView.view.width - 24
        x: 12
        height: 64
        radius: 10
        color: alerting ? Qt.rgba(pageColor.r, pageColor.g, pageColor.b, 0.22) : AppTheme.card
        border.width: alerting ? 2 : 1
        border.color: alerting ? pageColor : AppTheme.alpha(AppTheme.silverDim, 0.3)
        Accessible.role: Accessible.ListItem
        Accessible.name: alerting ? name + ", " + pageType : name + ", " + statusLabel

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 10
            Rectangle { width: 12; height: 12; radius: 6; color: row.statusColor }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: row.name + (row.alerting ? "  —  " + row.pageType : "")
                    color: AppTheme.silver
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    text: row.statusLabel + (row.snoozed ? "  ·  snoozed" : "") + (row.note !== "" ? "  ·  " + row.note : "")
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Button {
                text: "Page"
                flat: true
                onClicked: pageMenu.popup()
                Menu {
                    id: pageMenu
                    Repeater {
                        model: list.dashboard.alertTypes
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.label
                            onTriggered: list.dashboard.sendPage(row.roomId, modelData.id)
                        }
                    }
                }
            }
            Button {
                text: "Snooze"
                flat: true
                visible: row.alerting
                onClicked: list.dashboard.snoozeRoom(row.roomId)
            }
            Button {
                text: "✓  Clear"
                flat: true
                visible: row.alerting
                onClicked: list.dashboard.acknowledgeRoom(row.roomId)
            }
            Button {
                text: "Status"
                flat: true
                onClicked: statusMenu.popup()
                Menu {
                    id: statusMenu
                    Repeater {
                        model: list.statusLabels
                        delegate: MenuItem {
                            required property string modelData
                            required property int index
                            text: modelData
                            onTriggered: list.dashboard.setRoomStatus(row.roomId, index)
                        }
                    }
                }
            }
            Button {
                text: "Note"
                flat: true
                onClicked: noteDialog.openFor(row.roomId, row.name, row.note)
            }
        }
    }

    Dialog {
        id: noteDialog
        property int roomId: -1
        function openFor(id, roomName, note) {
            roomId = id
            title = "Sticky Note — " + roomName
            noteField.text = note
            open()
            noteField.forceActiveFocus()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
        width: Math.min(420, parent ? parent.width - 40 : 420)
        standardButtons: Dialog.Cancel | Dialog.Save
        TextArea {
            id: noteField
            width: parent.width
            wrapMode: TextArea.Wrap
            placeholderText: "Write a note for this room"
        }
        onAccepted: list.dashboard.saveNote(roomId, noteField.text)
    }
}
