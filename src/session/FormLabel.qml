import QtQuick
import Mendora

Text {
    color: AppTheme.silverDim
    font.pixelSize: 12
    font.letterSpacing: 0.5
}
