import QtQuick
import Mendora.Ui
import QtQuick.Window

// A bubble beside the dock: a small frameless window that never takes the focus, its bottom edge
// 108 above the dock's bottom, at the dock's left or right edge. The dock window itself stays
// 100 × 100.
Window {
    id: bubble
    property var anchorWindow // the dock's window
    property bool alignRight: false
    property color accent
    property int maxWidth: 200
    property int horizontalPadding: 12
    property int verticalPadding: 8
    default property alias content: body.data
    readonly property real contentWidth: body.childrenRect.width
    readonly property real contentHeight: body.childrenRect.height

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowStaysOnTopHint
    color: AppTheme.dockBubble
    width: Math.min(maxWidth, contentWidth + 2 * horizontalPadding)
    height: contentHeight + 2 * verticalPadding
    x: anchorWindow ? (alignRight ? anchorWindow.x + anchorWindow.width - width : anchorWindow.x) : 0
    y: anchorWindow ? anchorWindow.y + anchorWindow.height - 108 - height : 0

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 10
        border.width: 1.5
        border.color: bubble.accent
    }
    Item {
        id: body
        x: bubble.horizontalPadding
        y: bubble.verticalPadding
        width: bubble.maxWidth - 2 * bubble.horizontalPadding
        height: bubble.contentHeight
    }
}
