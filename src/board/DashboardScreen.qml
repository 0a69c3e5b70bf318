import QtQuick
import Mendora

// The dashboard for the signed-in user. For now a plain page naming the user, the room and the
// server; the live board replaces it.
FocusScope {
    id: screen
    objectName: "dashboardScreen"
    property string serverUrl
    property Item screenStack
    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    SessionInfo { id: info }

    Column {
        anchors.centerIn: parent
        spacing: 10
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Mendora"
            color: AppTheme.silver
            font.pixelSize: 28
            font.bold: true
        }
        Text {
            objectName: "signedInAs"
            anchors.horizontalCenter: parent.horizontalCenter
            text: info.displayName + " — " + info.roomName
            color: AppTheme.silver
            font.pixelSize: 16
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.serverUrl
            color: AppTheme.silverDim
            font.pixelSize: 13
        }
    }
}
