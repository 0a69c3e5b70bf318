import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board

// Shown while no board has arrived: the attempt count, "Retry Now" and "Change Server", and what
// can be done while the link is not tried again ("Review Certificate", "Switch to HTTPS").
Item {
    id: panel
    property string text
    property string actionText
    signal retry()
    signal changeServer()
    signal action()

    Column {
        anchors.centerIn: parent
        spacing: 0
        Spinner {
            visible: panel.actionText === "" // nothing is being tried meanwhile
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
            objectName: "panelNoticeAction"
            visible: panel.actionText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            Accessible.name: panel.actionText
            contentItem: Row {
                spacing: 6
                MdIcon { name: "lock"; size: 18; color: AppTheme.danger; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: panel.actionText; color: AppTheme.danger; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: panel.action()
        }
        Item { width: 1; height: 8; visible: panel.actionText !== "" }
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
