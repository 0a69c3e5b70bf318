pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Session

// A drop-down in the sign-in form's look: filled with surface, a faint rounded border that turns
// orange when focused, a leading icon, the hint while nothing is chosen.
ComboBox {
    id: box
    property string iconName
    property string hint
    // The visible label above the drop-down: its name for a screen reader.
    property string label
    // The chosen entry, or nothing: what a screen reader reads as the value.
    readonly property string accessibleValue: currentIndex >= 0 ? currentText : ""
    property color focusColor: AppTheme.accentOrange

    textRole: "label"
    implicitHeight: 52
    font.pixelSize: 15
    displayText: currentIndex >= 0 ? currentText : hint
    opacity: enabled ? 1.0 : 0.6
    Accessible.name: label
    // Screen readers read a drop-down's description where they do not read its value.
    Accessible.description: accessibleValue !== "" ? accessibleValue : hint

    background: Rectangle {
        radius: 10
        color: AppTheme.surface
        border.width: box.activeFocus ? 1.5 : 1
        border.color: box.activeFocus ? box.focusColor : AppTheme.alpha(AppTheme.silverDim, 0.3)
    }
    contentItem: Item {
        implicitHeight: 52
        MdIcon {
            id: leading
            name: box.iconName
            size: 20
            color: AppTheme.silverDim
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: leading.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: box.displayText
            elide: Text.ElideRight
            font.pixelSize: 15
            color: box.currentIndex >= 0 ? AppTheme.silver : AppTheme.alpha(AppTheme.silverDim, 0.6)
        }
    }
    indicator: MdIcon {
        name: "arrow_drop_down"
        size: 24
        color: AppTheme.silverDim
        x: box.width - width - 10
        y: (box.height - height) / 2
    }
    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: box.width
        text: modelData.label
        highlighted: box.highlightedIndex === index
        Accessible.name: text
        contentItem: Text {
            textFormat: Text.PlainText
            text: option.modelData.label
            elide: Text.ElideRight
            font.pixelSize: 15
            color: AppTheme.silver
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: option.highlighted ? AppTheme.alpha(AppTheme.silver, 0.12) : "transparent"
        }
    }
    popup: Popup {
        y: box.height + 2
        width: box.width
        implicitHeight: Math.min(contentItem.implicitHeight, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: box.popup.visible ? box.delegateModel : null
            currentIndex: box.highlightedIndex
        }
        background: Rectangle {
            radius: 10
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.silverDim, 0.3)
        }
    }
}
