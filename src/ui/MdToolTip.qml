import QtQuick
import QtQuick.Controls
import Mendora.Ui

// Tooltips stand above their target, 14 pixels away (below only when there is no room above).
ToolTip {
    id: tip
    delay: 500
    y: -implicitHeight - 14
    x: parent ? (parent.width - implicitWidth) / 2 : 0
    // Tips may name a room or a colleague: drawn as plain text (the style's own label draws markup).
    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: "white"
        Accessible.role: Accessible.ToolTip
        Accessible.name: text
    }
}
