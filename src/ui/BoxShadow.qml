import QtQuick
import Mendora.Ui

// The soft shadow of a box: it sits behind `box` (its parent unless given), grown on every side by
// the blur and spread, and moved down by `offsetY`.
ShadowRect {
    property Item box: parent
    property real offsetY: 0
    readonly property real extent: blurRadius + spread
    anchors.fill: box
    anchors.margins: -extent
    anchors.topMargin: -extent + offsetY
    anchors.bottomMargin: -extent - offsetY
}
