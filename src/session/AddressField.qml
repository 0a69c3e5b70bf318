import QtQuick
import QtQuick.Controls
import Mendora

// The server address field: a server icon in front, a floating "Server Address" label on the
// rounded outline, a URL keyboard.
TextField {
    id: field
    property bool floating: activeFocus || text.length > 0
    color: AppTheme.silver
    font.pixelSize: 16
    leftPadding: 48
    rightPadding: 16
    topPadding: 18
    bottomPadding: 18
    selectByMouse: true
    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    placeholderText: floating ? "http://192.168.1.x:8000" : ""
    placeholderTextColor: AppTheme.alpha(AppTheme.silverDim, 0.5)
    selectionColor: AppTheme.alpha(AppTheme.silver, 0.3)
    selectedTextColor: AppTheme.silver
    Accessible.name: "Server Address"

    background: Rectangle {
        implicitHeight: 56
        radius: 12
        color: AppTheme.surface
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppTheme.silver : AppTheme.silverDim

        MdIcon {
            name: "dns"
            size: 22
            color: field.activeFocus ? AppTheme.silver : AppTheme.silverDim
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Rectangle { // the gap in the outline behind the floating label
        visible: field.floating
        x: label.x - 4
        y: label.y
        z: 1
        width: label.implicitWidth + 8
        height: label.implicitHeight
        color: AppTheme.bg
    }
    Text {
        id: label
        z: 2
        text: "Server Address"
        color: field.activeFocus ? AppTheme.silver : AppTheme.silverDim
        font.pixelSize: field.floating ? 12 : 16
        x: field.floating ? 14 : field.leftPadding
        y: field.floating ? -implicitHeight / 2 : (field.height - implicitHeight) / 2
    }
}
