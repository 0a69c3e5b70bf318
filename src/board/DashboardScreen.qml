import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora

// The signed-in dashboard: the title bar over the board, or the connecting panel while no board
// has arrived.
FocusScope {
    id: screen
    objectName: "dashboardScreen"
    property string serverUrl
    property Item screenStack

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    DashboardController {
        id: dashboard
        serverUrl: screen.serverUrl
        onOpenDashboard: (url) => screen.screenStack.replaceAll(Qt.resolvedUrl("DashboardScreen.qml"), { serverUrl: url })
        onOpenSignIn: (url) => screen.screenStack.replaceAll(Qt.resolvedUrl("SignInScreen.qml"), { serverUrl: url })
        onLeave: screen.screenStack.replaceAll(Qt.resolvedUrl("ServerConfigScreen.qml"), {})
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
    }
    Component.onCompleted: dashboard.open()
    Component.onDestruction: dashboard.close()
    Timer { // the first connect follows the first frame
        interval: 0
        running: true
        onTriggered: dashboard.firstFrameDrawn()
    }

    DashboardAppBar {
        id: appBar
        dashboard: dashboard
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onBroadcastRequested: if (dashboard.alertTypes.length > 0) broadcastDialog.open()
        onSwitchServerRequested: switchServerDialog.open()
    }

    ConnectingPanel {
        objectName: "connectingPanel"
        visible: dashboard.roomCount === 0
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        attempts: dashboard.reconnectAttempts
        onRetry: dashboard.retryNow()
        onChangeServer: dashboard.changeServer()
    }

    RoomList {
        objectName: "roomList"
        visible: dashboard.roomCount > 0
        dashboard: dashboard
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    SwitchServerDialog {
        id: switchServerDialog
        currentAddress: screen.serverUrl
        onConnectTo: (address) => dashboard.switchServer(address)
        onSwitchUser: switchUserDialog.open()
    }
    SwitchUserDialog {
        id: switchUserDialog
        onSignOut: dashboard.switchUser()
    }
    BroadcastDialog {
        id: broadcastDialog
        alertTypes: dashboard.alertTypes
        roomCount: dashboard.roomCount
        onChosen: (typeId) => dashboard.broadcast(typeId)
    }
    SnackBar { id: snackBar }
}
