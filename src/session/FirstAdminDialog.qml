import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session

// "Set up this practice": a new server's first administrator, made with the setup code the server
// printed when it started, then signed in on this PC to open Practice Setup.
DialogFrame {
    id: dialog
    objectName: "firstAdminDialog"
    required property SignInController controller
    readonly property string pinProblem: controller.pinProblem(pins.pin, pins.pinAgain)
    preferredWidth: 480
    title: "Set Up This Practice"

    function openDialog() {
        codeField.clear()
        usernameField.clear()
        displayNameField.clear()
        pins.clear()
        open()
        codeField.forceActiveFocus()
    }
    function create() {
        controller.setUpPractice(codeField.text, usernameField.text, displayNameField.text, pins.pin, pins.pinAgain)
    }
    Connections {
        target: dialog.controller
        function onPracticeSetUp() {
            pins.clear()
            dialog.close()
        }
    }
    onClosed: pins.clear()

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
        Text {
            objectName: "firstAdminIntro"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: "This server has no administrator yet. Enter the setup code the paging server printed when it started, and choose your own user name and PIN: you become the practice's first administrator and add its rooms, alert types and staff in Practice Setup."
            color: AppTheme.silverDim
            font.pixelSize: 13
        }
        Label { text: "Setup code"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: codeField
            objectName: "setupCodeField"
            Layout.fillWidth: true
            maximumLength: 20
            color: AppTheme.silver
            placeholderText: "e.g. ABCD-EFGH-JKLM"
            font.capitalization: Font.AllUppercase
            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            Accessible.name: "Setup code"
            enabled: !dialog.controller.settingUp
        }
        Label { text: "User name"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: usernameField
            objectName: "firstAdminUsernameField"
            Layout.fillWidth: true
            maximumLength: 40
            color: AppTheme.silver
            placeholderText: "e.g. drsmith"
            validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9._-]*/ }
            Accessible.name: "User name"
            enabled: !dialog.controller.settingUp
        }
        Label { text: "Display name"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: displayNameField
            objectName: "firstAdminDisplayNameField"
            Layout.fillWidth: true
            maximumLength: 60
            color: AppTheme.silver
            placeholderText: "e.g. Dr. Smith"
            Accessible.name: "Display name"
            enabled: !dialog.controller.settingUp
        }
        NewPinFields {
            id: pins
            Layout.fillWidth: true
            prefix: "firstAdmin"
            problem: dialog.pinProblem
            enabled: !dialog.controller.settingUp
            onAccepted: dialog.create()
        }
        RowLayout {
            objectName: "firstAdminErrorRow"
            visible: dialog.controller.setupError !== ""
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.AlertMessage
            Accessible.name: dialog.controller.setupError
            MdIcon { name: "error_outline"; size: 18; color: AppTheme.errorRed }
            Text {
                objectName: "firstAdminError"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: dialog.controller.setupError
                color: AppTheme.signInErrorText
                font.pixelSize: 13
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        MdButton {
            objectName: "firstAdminCancelButton"
            implicitWidth: 110
            implicitHeight: 40
            Layout.bottomMargin: 16
            text: "Cancel"
            accent: AppTheme.silverDim
            enabled: !dialog.controller.settingUp
            onClicked: dialog.close()
        }
        MdButton {
            objectName: "firstAdminCreateButton"
            implicitWidth: 200
            implicitHeight: 40
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: "Create and Sign In"
            accent: AppTheme.accentOrange
            fill: AppTheme.accentOrange
            contentColor: AppTheme.onAccent
            busy: dialog.controller.settingUp
            onClicked: dialog.create()
        }
    }
}
