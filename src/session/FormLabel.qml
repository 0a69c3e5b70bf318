import QtQuick
import Mendora.Ui
import Mendora.Session

Text {
    color: AppTheme.silverDim
    font.pixelSize: 12
    font.letterSpacing: 0.5
}
