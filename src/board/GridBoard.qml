pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Board

// Every room as a card, in the server's order, in as many columns as the window's width allows.
// Cards are made as they scroll into view.
GridView {
    id: grid
    objectName: "gridBoard"
    property DashboardController dashboard
    // Columns follow the window's width, not this view's.
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property int columns: BoardFormat.gridColumns(windowWidth)
    readonly property real ratio: BoardFormat.gridRatio(windowWidth)
    readonly property real cardWidth: Math.max(40, (width - 20 - 8 * (columns - 1)) / columns)
    readonly property real cardHeight: cardWidth / ratio

    signal pageDialogRequested(var room)
    signal roomMenuRequested(var room)

    model: dashboard.rooms
    clip: true
    leftMargin: 10
    rightMargin: 2 // the last column's 8 of spacing makes up the 10
    topMargin: 6
    bottomMargin: 2
    cellWidth: cardWidth + 8
    cellHeight: cardHeight + 8
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    keyNavigationEnabled: true

    delegate: Item {
        id: cell
        width: grid.cellWidth
        height: grid.cellHeight
        required property var model
        required property int index
        RoomCard {
            objectName: "roomCard"
            width: grid.cardWidth
            height: grid.cardHeight
            roomId: cell.model.roomId
            name: cell.model.name
            note: cell.model.note
            alerting: cell.model.alerting
            pageType: cell.model.pageType
            color: cell.model.color
            cardColor: cell.model.cardColor
            statusColor: cell.model.statusColor
            statusLabel: cell.model.statusLabel
            statusIndex: cell.model.statusIndex
            statusLine: cell.model.statusLine
            dotGlowing: cell.model.dotGlowing
            roomIcon: cell.model.roomIcon
            alertIcon: cell.model.alertIcon
            available: cell.model.available
            waited: cell.model.waited
            waitedText: cell.model.waitedText
            late: cell.model.late
            countdown: cell.model.countdown
            accessibleValue: cell.model.accessibleValue
            overdue: cell.model.overdue
            responders: cell.model.responders
            canRespond: grid.dashboard.canRespond
            onRespond: grid.dashboard.respondToRoom(roomId)
            onTapped: grid.pageDialogRequested(room)
            onLongPressed: grid.roomMenuRequested(room)
            onAcknowledge: grid.dashboard.acknowledgeRoom(roomId)
            onSnooze: grid.dashboard.snoozeRoom(roomId)
        }
    }
}
