import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Session

// The PIN field: hidden digits, a lock icon, the sign-in form's look.
TextField {
    id: field
    property color focusColor: AppTheme.accentOrange
    echoMode: TextInput.Password
    passwordCharacter: "•"
    font.pixelSize: 15
    font.letterSpacing: 4
    color: AppTheme.silver
    leftPadding: 46
    rightPadding: 14
    topPadding: 16
    bottomPadding: 16
    placeholderText: "Enter your PIN"
    placeholderTextColor: AppTheme.alpha(AppTheme.silverDim, 0.6)
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    selectByMouse: true
    Accessible.passwordEdit: true
    // Qt keeps password fields nameless; this label is what a screen reader says instead.
    readonly property string accessibleLabel: "PIN"

    background: Rectangle {
        implicitHeight: 52
        radius: 10
        color: AppTheme.surface
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? field.focusColor : AppTheme.alpha(AppTheme.silverDim, 0.3)
        MdIcon {
            name: "lock"
            size: 20
            color: AppTheme.silverDim
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
