import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// What can be done to one room: set its status, edit its sticky note, page it. Each row closes
// the menu before it signals, so the dialog it leads to opens on a clear screen.
Drawer {
    id: menu
    objectName: "roomMenu"
    property var room: ({ roomId: -1, name: "", statusColor: "transparent", statusLabel: "", note: "" })
    signal statusRequested(var room)
    signal noteRequested(var room)
    signal pageRequested(var room)

    function openFor(r) {
        room = r
        open()
    }

    edge: Qt.BottomEdge
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    modal: true
    focus: true // Escape closes only while the sheet holds the focus
    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.54) } // the same barrier in every palette
    leftPadding: 8
    rightPadding: 8
    topPadding: 20
    bottomPadding: 16
    // Keyboard focus starts over on each opening, so Tab always leads to the first choice.
    onAboutToShow: contentItem.forceActiveFocus()

    background: Item {
        clip: true
        Rectangle { // only the two top corners are rounded: the bottom ones sit below the edge
            anchors.fill: parent
            anchors.bottomMargin: -16
            radius: 16
            color: AppTheme.surface
        }
    }

    component MenuRow: AbstractButton {
        id: row
        property string iconName
        property color iconColor
        property string subtitle
        property color subtitleColor: AppTheme.silverDim
        Layout.fillWidth: true
        focusPolicy: Qt.TabFocus
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
        Accessible.name: text
        Accessible.description: subtitle
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 10
            color: AppTheme.alpha(AppTheme.silver, row.pressed ? 0.12 : (row.hovered ? 0.06 : 0))
            border.width: row.visualFocus ? 2 : 0
            border.color: AppTheme.silver
        }
        contentItem: RowLayout {
            spacing: 16
            MdIcon { name: row.iconName; size: 22; color: row.iconColor }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: row.text
                    color: AppTheme.silver
                    font.pixelSize: 15
                    Layout.fillWidth: true
                }
                Text {
                    objectName: row.objectName + "Subtitle"
                    textFormat: Text.PlainText
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    color: row.subtitleColor
                    font.pixelSize: 12
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            spacing: 10
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            Rectangle { implicitWidth: 4; implicitHeight: 20; radius: 2; color: menu.room.statusColor }
            Text {
                objectName: "roomMenuTitle"
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: menu.room.name
                color: AppTheme.silver
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        MenuRow {
            objectName: "roomMenuStatus"
            text: "Set Room Status"
            iconName: "traffic"
            iconColor: AppTheme.silver
            subtitle: menu.room.statusLabel
            subtitleColor: menu.room.statusColor
            onClicked: {
                menu.close()
                menu.statusRequested(menu.room)
            }
        }
        MenuRow {
            objectName: "roomMenuNote"
            text: "Sticky Note"
            iconName: "sticky_note_2"
            iconColor: AppTheme.stickyNoteAmber
            // One line: a note's line breaks would otherwise hide the rest of it.
            subtitle: (menu.room.note || "").replace(/\s*\n\s*/g, " ").trim()
            onClicked: {
                menu.close()
                menu.noteRequested(menu.room)
            }
        }
        MenuRow {
            objectName: "roomMenuPage"
            text: "Page This Room"
            iconName: "campaign"
            iconColor: AppTheme.danger
            onClicked: {
                menu.close()
                menu.pageRequested(menu.room)
            }
        }
    }
}
