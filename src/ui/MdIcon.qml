import QtQuick
import Mendora.Ui

// A Material icon by its name (the icon font's ligatures turn the name into the glyph).
Text {
    textFormat: Text.PlainText
    property string name
    property int size: 24
    text: name
    font.family: "Mendora Icons"
    font.pixelSize: size
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
