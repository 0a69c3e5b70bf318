import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session
import Mendora.Setup

// Adds a member of staff (user name, display name, administrator, PIN typed twice) or edits one
// (display name, administrator, and a new PIN only when one is typed). PINs are never shown.
DialogFrame {
    id: dialog
    objectName: "staffEditDialog"
    required property SetupController controller
    property int memberId: -1
    readonly property bool adding: memberId < 0
    readonly property string pinProblem: controller.pinProblem(pins.pin, pins.pinAgain, adding)
    preferredWidth: 460
    title: adding ? "Add Staff Member" : "Edit " + usernameField.text

    // Opens on a member ({id, username, displayName, isAdmin}), or empty for a new one.
    function openFor(member) {
        memberId = member ? member.id : -1
        usernameField.text = member ? member.username : ""
        displayNameField.text = member ? member.displayName : ""
        adminSwitch.checked = member ? member.isAdmin : false
        pins.clear()
        open()
        if (adding)
            usernameField.forceActiveFocus()
        else
            displayNameField.forceActiveFocus()
    }
    readonly property bool canSave: pinProblem === "" && (!adding || usernameField.text.trim() !== "")
    function save() {
        if (!canSave)
            return
        controller.saveStaff(memberId, usernameField.text.trim(), displayNameField.text.trim(),
                             adminSwitch.checked, pins.pin)
        pins.clear()
        close()
    }

    header: Label {
        textFormat: Text.PlainText
        text: dialog.title
        color: AppTheme.silver
        font.pixelSize: 18
        font.bold: true
        padding: 20
        bottomPadding: 0
        Accessible.role: Accessible.Heading
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: "User name"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: usernameField
            objectName: "staffUsernameField"
            Layout.fillWidth: true
            enabled: dialog.adding // the server keeps a user name for good
            maximumLength: 40
            color: AppTheme.silver
            placeholderText: "e.g. kim"
            validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9._-]*/ }
            Accessible.name: "User name"
        }
        Label { text: "Display name"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: displayNameField
            objectName: "staffDisplayNameField"
            Layout.fillWidth: true
            maximumLength: 60
            color: AppTheme.silver
            placeholderText: "e.g. Kim (Hygiene)"
            Accessible.name: "Display name"
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Administrator: may open Practice Setup"
                color: AppTheme.silver
                font.pixelSize: 14
            }
            MdSwitch {
                id: adminSwitch
                objectName: "staffAdminSwitch"
                Accessible.name: "Administrator"
            }
        }
        NewPinFields {
            id: pins
            Layout.fillWidth: true
            prefix: "staff"
            label: dialog.adding ? "PIN (4 to 12 digits)" : "New PIN (leave empty to keep the PIN)"
            problem: dialog.pinProblem
            onAccepted: dialog.save()
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        MdButton {
            objectName: "staffCancelButton"
            implicitWidth: 110
            implicitHeight: 40
            Layout.bottomMargin: 16
            text: "Cancel"
            accent: AppTheme.silverDim
            onClicked: {
                pins.clear()
                dialog.close()
            }
        }
        MdButton {
            objectName: "staffSaveButton"
            implicitWidth: 110
            implicitHeight: 40
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: "Save"
            accent: AppTheme.accentOrange
            fill: AppTheme.accentOrange
            contentColor: AppTheme.onAccent
            enabled: dialog.canSave
            onClicked: dialog.save()
        }
    }
}
