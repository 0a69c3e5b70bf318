pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Update

// The floating board: the compact title bar, the update strip, one strip for every waiting page with
// "ACK", and the rooms as small tiles in two columns. What it holds while no room has arrived
// (the connecting panel) is given by the dashboard as its child.
Rectangle {
    id: board
    objectName: "floatingBoard"
    property QtObject rooms
    property int roomCount
    property int activeCount
    property bool connected
    property bool canRespond
    property int viewMode // a ViewMode
    property string stripText
    property color stripColor
    property UpdateController updateController
    default property alias emptyContent: emptySlot.data

    signal modeChosen(int mode)
    signal pageDialogRequested(var room)
    signal acknowledgeRoom(int roomId)
    signal snoozeRoom(int roomId)
    signal respondToRoom(int roomId)
    signal noteRequested(var room)
    signal acknowledgeAll()

    color: AppTheme.bg

    CompactAppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        connected: board.connected
        viewMode: board.viewMode
        onModeChosen: (mode) => board.modeChosen(mode)
    }
    Column {
        id: strips
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        UpdateStrip {
            width: parent.width
            height: implicitHeight
            controller: board.updateController
        }
        Rectangle { // every waiting page, and "ACK" for all of them
            objectName: "compactAlertStrip"
            visible: board.activeCount > 0
            width: parent.width
            height: visible ? 28 : 0
            color: board.stripColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 4
                spacing: 6
                MdIcon { name: "campaign"; size: 14; color: AppTheme.onAccent }
                Text {
                    objectName: "compactAlertText"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: board.stripText
                    color: AppTheme.onAccent
                    font.pixelSize: 11
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                AbstractButton {
                    id: ackButton
                    objectName: "compactAckButton"
                    text: "ACK"
                    implicitWidth: 40
                    implicitHeight: 24
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "ACK"
                    Accessible.description: "Acknowledge every waiting page"
                    Accessible.onPressAction: board.acknowledgeAll()
                    Keys.onReturnPressed: board.acknowledgeAll()
                    onClicked: board.acknowledgeAll()
                    background: Rectangle {
                        radius: 4
                        color: AppTheme.alpha(AppTheme.onAccent, ackButton.down ? 0.25 : 0.12)
                        border.width: ackButton.visualFocus ? 2 : 0
                        border.color: AppTheme.focusRing
                    }
                    contentItem: Text {
                        text: "ACK"
                        color: AppTheme.onAccent
                        font.pixelSize: 10
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    Item {
        id: emptySlot
        visible: board.roomCount === 0
        anchors.top: strips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    GridView {
        id: tiles
        objectName: "compactGrid"
        visible: board.roomCount > 0
        anchors.top: strips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        anchors.rightMargin: 1 // the second column's 5 of spacing makes up the 6
        readonly property real tileWidth: cellWidth - 5
        cellWidth: width / 2
        cellHeight: tileWidth / 2.2 + 5
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        keyNavigationEnabled: true
        model: board.rooms
        delegate: Item {
            id: cell
            required property var model
            width: tiles.cellWidth
            height: tiles.cellHeight
            CompactRoomTile {
                objectName: "compactTile"
                width: tiles.tileWidth
                height: tiles.tileWidth / 2.2
                roomId: cell.model.roomId
                name: cell.model.name
                note: cell.model.note
                alerting: cell.model.alerting
                pageColor: cell.model.alerting ? cell.model.pageColor : "transparent"
                cardColor: cell.model.cardColor
                available: cell.model.available
                statusLabel: cell.model.statusLabel
                compactIcon: cell.model.compactIcon
                compactType: cell.model.compactType
                waited: cell.model.compactWaited
                waitedText: cell.model.compactWaitedText
                late: cell.model.compactLate
                countdown: cell.model.compactCountdown
                accessibleValue: cell.model.accessibleValue
                overdue: cell.model.overdue
                responders: cell.model.responders
                canRespond: board.canRespond
                onRespond: board.respondToRoom(cell.model.roomId)
                onTapped: board.pageDialogRequested({ roomId: cell.model.roomId, name: cell.model.name,
                                                      cardColor: cell.model.cardColor })
                onAcknowledge: board.acknowledgeRoom(cell.model.roomId)
                onSnooze: board.snoozeRoom(cell.model.roomId)
                onNoteRequested: board.noteRequested({ roomId: cell.model.roomId, name: cell.model.name,
                                                       note: cell.model.note, cardColor: cell.model.cardColor })
            }
        }
    }
}
