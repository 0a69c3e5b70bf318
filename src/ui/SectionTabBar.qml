pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui

// A screen's sections as tabs side by side, without the style's own moving line: the selected tab
// draws its own in the accent colour. Each tab is named "{tabPrefix}{index}". From the keyboard, Space
// or Enter chooses the focused tab, and the arrow keys move to the next one and choose it.
TabBar {
    id: bar
    property var labels: []
    property string tabPrefix
    property color accent: AppTheme.accentOrange
    property int tabWidth: 0 // 0: the tabs share the width
    function choose(index) {
        if (index < 0 || index >= count)
            return
        currentIndex = index
        itemAt(index).forceActiveFocus(Qt.TabFocusReason)
    }
    background: Rectangle { color: AppTheme.surface }
    contentItem: ListView {
        model: bar.contentModel
        currentIndex: bar.currentIndex
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        interactive: false
    }
    Repeater {
        model: bar.labels
        delegate: TabButton {
            id: tabButton
            required property string modelData
            required property int index
            objectName: bar.tabPrefix + index
            text: modelData
            // Only a width asked for is set: otherwise the bar shares its width among the tabs.
            Binding on width {
                when: bar.tabWidth > 0
                value: bar.tabWidth
            }
            Accessible.name: modelData
            Keys.onReturnPressed: bar.choose(index)
            Keys.onEnterPressed: bar.choose(index)
            Keys.onLeftPressed: bar.choose(index - 1)
            Keys.onRightPressed: bar.choose(index + 1)
            contentItem: Text {
                textFormat: Text.PlainText
                text: tabButton.text
                color: tabButton.checked ? bar.accent : AppTheme.silverDim
                font.pixelSize: 14
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {
                implicitHeight: 46
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 2
                    visible: tabButton.checked
                    color: bar.accent
                }
                Rectangle { // the keyboard's focus
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 6
                    color: "transparent"
                    visible: tabButton.visualFocus
                    border.width: 1
                    border.color: AppTheme.silver
                }
            }
        }
    }
}
