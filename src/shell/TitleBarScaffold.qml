import QtQuick
import Mendora.Shell

// Wraps a screen: the screen alone, or under the 32-pixel caption bar when the application draws
// its own (the native caption is hidden on Windows 10). The bar is only built where it is shown.
FocusScope {
    id: scaffold
    default property alias content: holder.data

    Loader {
        id: caption
        active: WindowService.showCustomTitleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: active ? 32 : 0
        source: "CaptionBar.qml" // compiled only where it is shown (Windows 10)
    }
    FocusScope {
        id: holder
        focus: true
        anchors.top: caption.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
