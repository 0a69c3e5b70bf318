import QtQuick
import Mendora.Ui

// A rounded panel tinted with its colour, holding text in that colour.
Rectangle {
    id: box
    property color tint: AppTheme.silverDim
    property alias text: label.text
    implicitHeight: label.implicitHeight + 28
    radius: 10
    color: AppTheme.alpha(tint, 0.07)
    border.width: 1
    border.color: AppTheme.alpha(tint, 0.3)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
    Text {
        id: label
        textFormat: Text.PlainText
        x: 14
        y: 14
        width: box.width - 28
        wrapMode: Text.Wrap
        color: box.tint
        font.pixelSize: 13
        lineHeight: 1.5
    }
}
