pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Shell

// The home-made caption: the strip by which the window is dragged, titled "Mendora", with the
// window buttons in light colours on the caption blue.
Rectangle {
    id: bar
    color: "#1D4ED8"

    MouseArea {
        anchors.fill: parent
        onPressed: WindowService.startDragging()
        onDoubleClicked: WindowService.toggleMaximized()
    }
    Text {
        text: "Mendora"
        color: "white"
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
                { icon: "remove", name: "Minimize", hot: "#33FFFFFF" },
                { icon: "crop_square", name: "Maximize", hot: "#33FFFFFF" },
                { icon: "close", name: "Close", hot: "#E81123" }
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
                    color: "white"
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
