import QtQuick
import QtQuick.Controls
import Mendora.Ui

// Slider in the palette's colours: 3-pixel track, silver active part and thumb, silverDim at 20 %
// for the rest, a silver 10 % halo while pressed or hovered.
Slider {
    id: control
    background: Item {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: ThemeService.material.sliderTrackHeight
        width: control.availableWidth
        height: implicitHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: ThemeService.material.sliderInactiveTrack
        }
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: ThemeService.material.sliderActiveTrack
        }
    }
    handle: Item {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 20
        implicitHeight: 20
        Rectangle {
            anchors.centerIn: parent
            width: 40; height: 40; radius: 20
            visible: control.pressed || control.hovered
            color: ThemeService.material.sliderOverlay
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: ThemeService.material.sliderThumb
        }
    }
}
