import QtQuick
import Mendora

// Sign-in for the chosen server. For now a plain page naming the server; the staff list, room and
// PIN come with the sign-in screen proper.
FocusScope {
    id: screen
    objectName: "signInScreen"
    property string serverUrl
    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Sign In"
            color: AppTheme.silver
            font.pixelSize: 24
            font.bold: true
        }
        Text {
            objectName: "serverUrlText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.serverUrl
            color: AppTheme.silverDim
            font.pixelSize: 14
        }
    }
}
