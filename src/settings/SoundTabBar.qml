pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Settings

// The three tabs: TONE LIBRARY, ROLE ASSIGN, PRIORITY.
Rectangle {
    id: tabBar
    property SoundSettingsController settings
    color: AppTheme.surface
    implicitHeight: 44
    Row {
        anchors.fill: parent
        Repeater {
            model: ["TONE LIBRARY", "ROLE ASSIGN", "PRIORITY"]
            delegate: AbstractButton {
                id: tabButton
                required property string modelData
                required property int index
                objectName: "settingsTab"
                width: parent.width / 3
                height: parent.height
                text: modelData
                checkable: false
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: tabBar.settings.tab === index
                onClicked: tabBar.settings.tab = index
                Keys.onReturnPressed: clicked()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: tabButton.text
                    color: tabBar.settings.tab === tabButton.index ? AppTheme.silver : AppTheme.silverDim
                    font.pixelSize: 12
                    font.bold: true
                    font.letterSpacing: 0.8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {
                    Rectangle {
                        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                        height: 2
                        color: AppTheme.silver
                        visible: tabBar.settings.tab === tabButton.index
                    }
                    Rectangle { anchors.fill: parent; color: "transparent"; border.width: tabButton.visualFocus ? 2 : 0; border.color: AppTheme.silver }
                }
            }
        }
    }
}
