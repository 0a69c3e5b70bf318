pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Compact

// Grid, floating or docked: three buttons in a rounded group, the current mode lit. A tap on the
// current mode applies its window again.
Rectangle {
    id: group
    objectName: "viewModeToggle"
    property int viewMode // a ViewMode
    signal chosen(int mode)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: 32
    radius: 9
    color: AppTheme.card
    border.width: 1
    border.color: AppTheme.alpha(AppTheme.silverDim, 0.25)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: [
                { mode: ViewMode.Grid, name: "grid", icon: "grid_view", tip: "Grid view" },
                { mode: ViewMode.Floating, name: "floating", icon: "picture_in_picture", tip: "Floating compact" },
                { mode: ViewMode.Docked, name: "docked", icon: "dock", tip: "Dock to corner" }
            ]
            delegate: AbstractButton {
                id: modeButton
                required property var modelData
                readonly property bool current: group.viewMode === modelData.mode
                objectName: "modeButton_" + modelData.name
                implicitWidth: 30
                implicitHeight: 26
                focusPolicy: Qt.StrongFocus
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.tip
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.onPressAction: group.chosen(modelData.mode)
                Keys.onReturnPressed: group.chosen(modelData.mode)
                Keys.onEnterPressed: group.chosen(modelData.mode)
                onClicked: group.chosen(modelData.mode)
                background: Rectangle {
                    radius: 6
                    color: modeButton.current ? AppTheme.alpha(AppTheme.silver, 0.18) : "transparent"
                    border.width: modeButton.visualFocus ? 2 : 0
                    border.color: AppTheme.silver
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                contentItem: MdIcon {
                    name: modeButton.modelData.icon
                    size: 17
                    color: modeButton.current ? AppTheme.silver : AppTheme.silverDim
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                MdToolTip { visible: modeButton.hovered || modeButton.visualFocus; text: modeButton.modelData.tip }
            }
        }
    }
}
