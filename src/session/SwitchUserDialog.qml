import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Session

// Asks before signing out.
DialogFrame {
    id: dialog
    objectName: "switchUserDialog"
    signal signOut()
    header: Label { text: "Switch User"; color: AppTheme.silver; font.bold: true; font.pixelSize: 18; padding: 20; bottomPadding: 0 }
    contentItem: Label {
        text: "Sign out and return to the sign-in screen? The next person will choose their name, PIN and room."
        color: AppTheme.silverDim
        wrapMode: Text.Wrap
    }
    // The button roles below carry "qmllint disable": qmllint 6.4 cannot see DialogButtonBox's role enum.
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "cancelSignOut"
            flat: true
            // A button box's buttons reach a screen reader only through their own Accessible.
            Accessible.role: Accessible.Button
            Accessible.name: "Cancel"
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable
            contentItem: Text { text: "Cancel"; color: AppTheme.silverDim; font.pixelSize: 14 }
        }
        Button {
            objectName: "confirmSignOut"
            flat: true
            Accessible.role: Accessible.Button
            Accessible.name: "Sign Out"
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable
            contentItem: Text { text: "Sign Out"; color: AppTheme.accentOrange; font.pixelSize: 14; font.bold: true }
        }
    }
    onAccepted: dialog.signOut()
}
