import QtQuick
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// The board of a practice that has no rooms yet: where rooms come from, and for an administrator
// the way there.
Item {
    id: panel
    property bool isAdmin: false
    signal practiceSetupRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, panel.width - 48)
        spacing: 12
        MdIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "meeting_room"
            size: 48
            color: AppTheme.silverDim
        }
        Text {
            objectName: "emptyBoardTitle"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "No rooms yet"
            color: AppTheme.silver
            font.pixelSize: 20
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "emptyBoardText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: panel.isAdmin
                  ? "Add the practice's rooms in Practice Setup. Every PC's board shows them at once."
                  : "An administrator adds the practice's rooms in Practice Setup. They appear here at once."
            color: AppTheme.silverDim
            font.pixelSize: 14
        }
        MdButton {
            objectName: "emptyBoardSetupButton"
            visible: panel.isAdmin
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            implicitHeight: 44
            text: "Open Practice Setup"
            iconName: "settings"
            accent: AppTheme.accentOrange
            fill: AppTheme.accentOrange
            contentColor: AppTheme.onAccent
            onClicked: panel.practiceSetupRequested()
        }
    }
}
