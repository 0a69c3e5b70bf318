import QtQuick
import QtQuick.Controls
import Mendora.Ui

// An icon button of the title bar, with its tooltip.
ToolButton {
    id: button
    property string tip
    property string iconName
    property color iconColor: AppTheme.silverDim
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: tip
    // Enter as well as Space, as on the app's other buttons.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    contentItem: MdIcon { name: button.iconName; size: 20; color: button.iconColor }
    MdToolTip { visible: button.hovered || button.visualFocus; text: button.tip }
}
