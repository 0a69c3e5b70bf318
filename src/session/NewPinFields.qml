import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// A new PIN typed twice, never shown, with what is wrong with it once something is typed. The owner
// says what is wrong (its controller's pinProblem) and whether a PIN must be given.
ColumnLayout {
    id: pins
    property string label: "PIN (4 to 12 digits)"
    // The start of each field's object name: "{prefix}PinField", "{prefix}PinAgainField", "{prefix}PinProblem".
    property string prefix
    property string problem
    readonly property alias pin: pinField.text
    readonly property alias pinAgain: pinAgainField.text
    signal accepted()
    // PINs leave no trace in a closed dialog.
    function clear() {
        pinField.clear()
        pinAgainField.clear()
    }
    spacing: 8

    Label { textFormat: Text.PlainText; text: pins.label; color: AppTheme.silverDim; font.pixelSize: 12 }
    TextField {
        id: pinField
        objectName: pins.prefix + "PinField"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        passwordCharacter: "•"
        maximumLength: 12
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        color: AppTheme.silver
        placeholderText: "PIN"
        Accessible.passwordEdit: true
        Accessible.name: "PIN"
        // Qt keeps password fields nameless; this label is what a screen reader says instead.
        readonly property string accessibleLabel: "PIN"
    }
    TextField {
        id: pinAgainField
        objectName: pins.prefix + "PinAgainField"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        passwordCharacter: "•"
        maximumLength: 12
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        color: AppTheme.silver
        placeholderText: "PIN again"
        Accessible.passwordEdit: true
        Accessible.name: "PIN again"
        readonly property string accessibleLabel: "PIN again"
        onAccepted: pins.accepted()
    }
    Text {
        objectName: pins.prefix + "PinProblem"
        visible: pins.problem !== "" && (pinField.text !== "" || pinAgainField.text !== "")
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: pins.problem
        color: AppTheme.signInErrorText
        font.pixelSize: 13
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
