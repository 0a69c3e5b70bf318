import QtQuick
import Mendora.Ui

// A 10-point dot in a status colour; glowing when the room wants attention.
Item {
    id: dot
    property color color
    property bool glowing: false
    implicitWidth: 10
    implicitHeight: 10
    GlowCircle {
        visible: dot.glowing
        anchors.centerIn: parent
        width: 40; height: 40
        circleRadius: 5
        blurRadius: 8
        spread: 1
        color: AppTheme.alpha(dot.color, 0.7)
    }
    Rectangle { anchors.fill: parent; radius: 5; color: dot.color }
}
