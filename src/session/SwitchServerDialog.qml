import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session

// Switch Server: a new server address for a new dashboard, or sign out.
DialogFrame {
    id: dialog
    objectName: "switchServerDialog"
    property string currentAddress
    signal connectTo(string address)
    signal switchUser()

    preferredWidth: 440
    padding: 20
    background: Rectangle { color: AppTheme.dialogSurface; radius: 14 }
    onAboutToShow: {
        field.text = currentAddress
        field.forceActiveFocus()
    }
    function accept_() {
        const address = field.text.trim()
        dialog.close()
        dialog.connectTo(address)
    }

    header: Label {
        text: "Switch Server"
        color: AppTheme.brightText
        font.bold: true
        font.pixelSize: 18
        padding: 20
        bottomPadding: 0
    }
    contentItem: ColumnLayout {
        spacing: 0
        Label { text: "Enter the new server address:"; color: AppTheme.alpha(AppTheme.brightText, 0.7); font.pixelSize: 13 }
        Item { implicitHeight: 10 }
        TextField {
            id: field
            objectName: "switchServerField"
            Layout.fillWidth: true
            color: AppTheme.brightText
            leftPadding: 40
            placeholderText: "http://192.168.1.100:8000"
            placeholderTextColor: AppTheme.alpha(AppTheme.brightText, 0.38)
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            background: Rectangle {
                implicitHeight: 44
                color: AppTheme.dialogField
                radius: 8
                border.color: AppTheme.alpha(AppTheme.brightText, 0.24)
                MdIcon { name: "dns"; size: 18; color: AppTheme.alpha(AppTheme.brightText, 0.54); x: 12; anchors.verticalCenter: parent.verticalCenter }
            }
            onAccepted: dialog.accept_()
        }
        Item { implicitHeight: 8 }
        Label {
            text: "Tip: find the server IP in the Server Admin app under \"Server Status\"."
            color: AppTheme.alpha(AppTheme.brightText, 0.38)
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { implicitHeight: 16 }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.alpha(AppTheme.brightText, 0.12) }
        Item { implicitHeight: 12 }
        MdButton {
            objectName: "signOutButton"
            Layout.fillWidth: true
            implicitHeight: 42
            outlined: true
            text: "Sign Out / Switch User"
            iconName: "logout"
            accent: AppTheme.alpha(AppTheme.signOutRed, 0x80 / 255)
            contentColor: AppTheme.signOutRed
            fontPixelSize: 14
            onClicked: {
                dialog.close()
                dialog.switchUser()
            }
        }
    }
    // The button roles below carry "qmllint disable": qmllint 6.4 cannot see DialogButtonBox's role enum.
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "switchServerCancel"
            text: "Cancel"
            flat: true
            // A button box's buttons reach a screen reader only through their own Accessible.
            Accessible.role: Accessible.Button
            Accessible.name: "Cancel"
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable
            contentItem: Text { text: "Cancel"; color: AppTheme.alpha(AppTheme.brightText, 0.54); font.pixelSize: 14 }
        }
        Button {
            objectName: "connectButton"
            Accessible.role: Accessible.Button
            Accessible.name: "Connect"
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole // qmllint disable
            background: Rectangle { color: AppTheme.connectOrange; radius: 8 }
            contentItem: Row {
                spacing: 6
                MdIcon { name: "swap_horiz"; size: 18; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Connect"; color: AppTheme.onAccent; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: dialog.accept_()
        }
    }
}
