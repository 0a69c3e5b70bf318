import QtQuick
import Mendora.Ui

// A heading or field label of the bridge screen: capitals, small, semi-bold, dim.
Text {
    textFormat: Text.PlainText
    color: AppTheme.silverDim
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.letterSpacing: 0.8
    font.capitalization: Font.AllUppercase
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
