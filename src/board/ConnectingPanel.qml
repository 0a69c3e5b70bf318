import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board

// Shown while no board has arrived: the attempt count, "Retry Now" and "Change Server".
Item {
    id: panel
    property string text
    signal retry()
    signal changeServer()

    Column {
        anchors.centerIn: parent
        spacing: 0
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 36
            lineWidth: 2
            color: AppTheme.alpha(AppTheme.silver, 0.6)
            running: panel.visible
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "attemptText"
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.text
            color: AppTheme.silverDim
            font.pixelSize: 13
        }
        Item { width: 1; height: 20 }
        Button {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            Accessible.name: "Retry Now"
            contentItem: Row {
                spacing: 6
                MdIcon { name: "refresh"; size: 18; color: AppTheme.retryCyan; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Retry Now"; color: AppTheme.retryCyan; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: panel.retry()
        }
        Item { width: 1; height: 8 }
        Button {
            objectName: "changeServerButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            Accessible.name: "Change Server"
            contentItem: Text { text: "Change Server"; color: AppTheme.silverDim; font.pixelSize: 12 }
            onClicked: panel.changeServer()
        }
    }
}
