pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Shell

// The home-made caption: the strip by which the window is dragged, titled "Mendora", with the
// window buttons in light colours on the caption blue.
Rectangle {
    id: bar
    color: AppTheme.captionBar

    MouseArea {
        anchors.fill: parent
        onPressed: WindowService.startDragging()
        onDoubleClicked: WindowService.toggleMaximized()
    }
    Text {
        text: "Mendora"
        color: AppTheme.onAccent
        font.pixelSize: 13
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Repeater {
            model: [
                { icon: "remove", name: "Minimize", hot: AppTheme.alpha(AppTheme.onAccent, 0x33 / 255) },
                { icon: "crop_square", name: "Maximize", hot: AppTheme.alpha(AppTheme.onAccent, 0x33 / 255) },
                { icon: "close", name: "Close", hot: AppTheme.captionClose }
            ]
            delegate: Rectangle {
                id: captionButton
                required property var modelData
                required property int index
                width: 46
                height: bar.height
                color: hover.containsMouse ? modelData.hot : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                MdIcon {
                    anchors.centerIn: parent
                    name: parent.modelData.icon
                    size: 16
                    color: AppTheme.onAccent
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        if (captionButton.index === 0) WindowService.minimize()
                        else if (captionButton.index === 1) WindowService.toggleMaximized()
                        else WindowService.requestClose()
                    }
                }
            }
        }
    }
}
