import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session
import Mendora.Alerts
import Mendora.Voice
import Mendora.Update
import Mendora.Compact
import Mendora.Board

// The signed-in dashboard: the title bar over the board, or the connecting panel while no board
// has arrived.
FocusScope {
    id: screen
    objectName: "dashboardScreen"
    property string serverUrl
    property ScreenStack screenStack

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    DashboardController {
        id: dashboard
        serverUrl: screen.serverUrl
        onOpenDashboard: (url) => screen.screenStack.replaceAll("dashboard", { serverUrl: url })
        onOpenSignIn: (url) => screen.screenStack.replaceAll("signIn", { serverUrl: url })
        onOpenChatRequested: (sender) => screen.openChat(sender)
        onLeave: screen.screenStack.replaceAll("serverAddress", { probeStored: false })
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
        onUpdateOffered: (event) => updates.receiveOffer(event)
    }
    // The client update: the maker's banner, the server's offer and the download.
    UpdateController {
        id: updates
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
    }
    Component.onCompleted: {
        dashboard.open()
        updates.open()
    }
    // The chat screen, on a colleague's conversation when their name is given.
    function openChat(sender) {
        screen.screenStack.push("chat", { serverUrl: screen.serverUrl, events: dashboard.chatEvents,
                                          openWith: sender ?? "" })
    }
    Component.onDestruction: {
        updates.close()
        dashboard.close()
    }
    Timer { // the first connect follows the first frame
        interval: 0
        running: true
        onTriggered: dashboard.firstFrameDrawn()
    }

    // The grid view draws the title bar, the strips and the cards; the floating view its own board.
    readonly property bool floating: dashboard.viewMode === ViewMode.Floating
    readonly property bool docked: dashboard.viewMode === ViewMode.Docked
    readonly property bool compact: floating || docked

    DashboardAppBar {
        id: appBar
        visible: !screen.compact
        dashboard: dashboard
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onBroadcastRequested: if (dashboard.alertTypes.length > 0) screen.made(broadcastDialog).open()
        onSwitchServerRequested: screen.made(switchServerDialog).open()
        onAlertHistoryRequested: screen.made(historyDrawer).open()
        onVoicePageRequested: screen.made(voicePageDialog).openFor(dashboard.rooms, dashboard.alertTypes)
        onProfileRequested: screen.screenStack.push("profile", { serverUrl: screen.serverUrl })
        onPracticeSetupRequested: screen.screenStack.push("practiceSetup", { serverUrl: screen.serverUrl })
        onPageHistoryRequested: screen.screenStack.push("pageHistory", { serverUrl: screen.serverUrl })
        onOpenDentalRequested: screen.screenStack.push("openDental", { serverUrl: screen.serverUrl })
        onAnalyticsRequested: screen.screenStack.push("analytics", { serverUrl: screen.serverUrl })
        onChatRequested: screen.openChat()
        onHelpRequested: screen.screenStack.push("help", {})
        onSoundSettingsRequested: screen.screenStack.push("soundSettings", {})
    }

    // The grid view: alert strips above the board, then the cards or the connecting panel.
    Column {
        id: strips
        visible: !screen.compact
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        LinkNotice {
            width: parent.width
            height: implicitHeight
            notice: dashboard.linkNotice
            actionText: dashboard.linkNoticeAction
            onAction: dashboard.takeLinkNoticeAction()
        }
        DeviceNotice {
            width: parent.width
            height: implicitHeight
            notice: dashboard.deviceNotice
        }
        UpdateBanner {
            width: parent.width
            height: implicitHeight
            controller: updates
        }
        AlertToast {
            width: parent.width
            height: implicitHeight
            toasts: dashboard.toasts
            dashboard: dashboard
        }
        ChatToast {
            width: parent.width
            height: implicitHeight
            toasts: dashboard.toasts
            onOpenChat: screen.openChat()
        }
        UpdateStrip {
            width: parent.width
            height: implicitHeight
            controller: updates
        }
        AlertTicker {
            width: parent.width
            visible: dashboard.activeCount > 0
            entries: dashboard.summary.tickerText
            stripColor: dashboard.summary.tickerColor
            onClicked: dashboard.acknowledgeAll()
        }
    }

    ConnectingPanel {
        objectName: "connectingPanel"
        visible: dashboard.roomCount === 0 && !dashboard.connected && !screen.compact
        anchors.top: strips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: dashboard.connectingText
        actionText: dashboard.linkNoticeAction
        onRetry: dashboard.retryNow()
        onChangeServer: dashboard.changeServer()
        onAction: dashboard.takeLinkNoticeAction()
    }

    EmptyBoardPanel {
        objectName: "emptyBoardPanel"
        visible: dashboard.roomCount === 0 && dashboard.connected && !screen.compact
        anchors.top: strips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        isAdmin: dashboard.isAdmin
        onPracticeSetupRequested: screen.screenStack.push("practiceSetup", { serverUrl: screen.serverUrl })
    }

    GridBoard {
        id: grid
        visible: dashboard.roomCount > 0 && !screen.compact
        dashboard: dashboard
        anchors.top: strips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onPageDialogRequested: (room) => pageSheet.openFor(room)
        onRoomMenuRequested: (room) => roomMenu.openFor(room)
    }

    FloatingBoard {
        visible: screen.floating
        anchors.fill: parent
        rooms: dashboard.rooms
        roomCount: dashboard.roomCount
        activeCount: dashboard.activeCount
        connected: dashboard.connected
        canRespond: dashboard.canRespond
        viewMode: dashboard.viewMode
        stripText: dashboard.summary.compactStripText
        stripColor: dashboard.summary.tickerColor
        updateController: updates
        onModeChosen: (mode) => dashboard.setViewMode(mode)
        onPageDialogRequested: (room) => screen.made(compactPageDialog).openFor(room)
        onAcknowledgeRoom: (roomId) => dashboard.acknowledgeRoom(roomId)
        onSnoozeRoom: (roomId) => dashboard.snoozeRoom(roomId)
        onRespondToRoom: (roomId) => dashboard.respondToRoom(roomId)
        onNoteRequested: (room) => screen.made(stickyNoteDialog).openFor(room)
        onAcknowledgeAll: dashboard.acknowledgeAll()
        ConnectingPanel {
            objectName: "compactConnectingPanel"
            anchors.fill: parent
            text: dashboard.connectingText
            actionText: dashboard.linkNoticeAction
            onRetry: dashboard.retryNow()
            onChangeServer: dashboard.changeServer()
            onAction: dashboard.takeLinkNoticeAction()
        }
    }

    // "{n} Alerts": the whole alert log, while there is one.
    AbstractButton {
        id: alertsButton
        objectName: "alertsButton"
        visible: dashboard.alertLog.count > 0 && !screen.compact
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: dashboard.summary.alertsButtonText
        implicitHeight: 48
        implicitWidth: alertsRow.implicitWidth + 32
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        onClicked: screen.made(historySheet).open()
        background: Item {
            BoxShadow {
                offsetY: 3
                radius: 16
                blurRadius: 8
                color: AppTheme.alpha(AppTheme.shade, 0.35)
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: alertsButton.down ? Qt.lighter(AppTheme.surface, 1.2) : AppTheme.surface
                border.width: alertsButton.visualFocus ? 2 : 0
                border.color: AppTheme.silver
            }
        }
        contentItem: Item {
            Row {
                id: alertsRow
                anchors.centerIn: parent
                spacing: 8
                MdIcon { name: "history"; size: 20; color: AppTheme.silver; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "alertsButtonLabel"
                    textFormat: Text.PlainText
                    text: alertsButton.text
                    color: AppTheme.silver
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Keys.onReturnPressed: clicked()
    }

    DockView {
        visible: screen.docked
        anchors.fill: parent
        alerting: dashboard.activeCount > 0
        alertColor: dashboard.summary.tickerColor
        alertRoom: dashboard.summary.leadingRoom
        alertState: dashboard.summary.leadingState
        count: dashboard.activeCount
        notes: dashboard.summary.dockNotes
        onTapped: dashboard.openFromDock()
        onDragStarted: dashboard.startDockDrag()
    }
    PageSheet {
        id: pageSheet
        alertTypes: dashboard.alertTypes
        onPageRequested: (roomId, typeId) => dashboard.sendPage(roomId, typeId)
    }
    RoomMenu {
        id: roomMenu
        onStatusRequested: (room) => screen.made(statusDialog).openFor(room)
        onNoteRequested: (room) => screen.made(stickyNoteDialog).openFor(room)
        onPageRequested: (room) => pageSheet.openFor(room)
    }

    // The dialogs are made the first time they are asked for, not with the board: a day opens few
    // of them, and each one made holds its items and their bindings. Each is drawn over the window's
    // overlay, as one declared here would be. `made` makes one and hands it back.
    function made(loader) {
        loader.active = true
        return loader.item
    }
    // The dialogs below use the screen's ids from inside their Loader's component. qmllint 6.4
    // reports that as unqualified access, and a bound component (which it would accept) cannot be
    // made by a Loader in Qt 6.4, so the check is off for these Loaders alone.
    // qmllint disable unqualified
    Loader {
        id: compactPageDialog
        active: false
        sourceComponent: Component {
            CompactPageDialog {
                parent: screen.Overlay.overlay
                alertTypes: dashboard.alertTypes
                onPageRequested: (roomId, typeId) => dashboard.sendPage(roomId, typeId)
            }
        }
    }
    Loader {
        id: statusDialog
        active: false
        sourceComponent: Component {
            StatusDialog {
                parent: screen.Overlay.overlay
                onStatusChosen: (roomId, statusIndex) => dashboard.setRoomStatus(roomId, statusIndex)
            }
        }
    }
    Loader {
        id: stickyNoteDialog
        active: false
        sourceComponent: Component {
            StickyNoteDialog {
                parent: screen.Overlay.overlay
                maxLength: dashboard.maxNoteLength
                onNoteSaved: (roomId, text) => dashboard.saveNote(roomId, text)
            }
        }
    }
    Loader {
        id: historyDrawer
        active: false
        sourceComponent: Component {
            HistoryDrawer {
                parent: screen.Overlay.overlay
                log: dashboard.alertLog
            }
        }
    }
    Loader {
        id: historySheet
        active: false
        sourceComponent: Component {
            HistorySheet {
                parent: screen.Overlay.overlay
                log: dashboard.alertLog
            }
        }
    }
    Loader {
        id: switchServerDialog
        active: false
        sourceComponent: Component {
            SwitchServerDialog {
                parent: screen.Overlay.overlay
                currentAddress: screen.serverUrl
                onConnectTo: (address) => dashboard.switchServer(address)
                onSwitchUser: screen.made(switchUserDialog).open()
            }
        }
    }
    Loader {
        id: switchUserDialog
        active: false
        sourceComponent: Component {
            SwitchUserDialog {
                parent: screen.Overlay.overlay
                onSignOut: dashboard.switchUser()
            }
        }
    }
    Loader {
        id: broadcastDialog
        active: false
        sourceComponent: Component {
            BroadcastDialog {
                parent: screen.Overlay.overlay
                alertTypes: dashboard.alertTypes
                prompt: dashboard.summary.broadcastPrompt
                onChosen: (typeId) => dashboard.broadcast(typeId)
            }
        }
    }
    Loader {
        id: voicePageDialog
        active: false
        sourceComponent: Component {
            VoicePageDialog {
                parent: screen.Overlay.overlay
                onPageRequested: (roomId, typeId) => dashboard.sendPage(roomId, typeId)
                onSnack: (text, color, ms) => snackBar.show(text, color, ms)
            }
        }
    }
    // qmllint enable unqualified
    UpdateProgressDialog { controller: updates }
    // "Review Certificate": the refused certificate's fingerprint, to trust or not.
    ServerTrustDialog { prompt: dashboard.trust }
    SnackBar { id: snackBar }
}
