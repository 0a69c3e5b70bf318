import QtQuick
import Mendora.Ui
import Mendora.Session

Text {
    textFormat: Text.PlainText
    color: AppTheme.silverDim
    font.pixelSize: 12
    font.letterSpacing: 0.5
}
