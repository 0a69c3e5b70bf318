import QtQuick
import QtQuick.Controls
import Mendora.Ui

// A modal sheet rising from the bottom edge that the user drags between a lowest and a highest
// share of the window's height; it opens at `startFraction`.
Popup {
    id: sheet
    property real minFraction: 0.3
    property real maxFraction: 0.9
    property real startFraction: 0.6
    property real fraction: startFraction
    property real cornerRadius: 16
    // Dragged down below its lowest height and let go, the sheet closes.
    property bool dragToClose: false
    default property alias content: body.data

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width : 400
    height: parent ? parent.height * fraction : 300
    x: 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    onAboutToShow: fraction = startFraction

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic } }

    background: Item {
        clip: true
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -sheet.cornerRadius
            radius: sheet.cornerRadius
            color: AppTheme.surface
        }
    }

    contentItem: Item {
        // The drag handle; dragging it (or the header area) resizes the sheet.
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 40; height: 4; radius: 2
            color: AppTheme.alpha(AppTheme.silverDim, 0.4)
        }
        MouseArea {
            id: dragArea
            anchors.left: parent.left
            anchors.right: parent.right
            height: 28
            cursorShape: Qt.SizeVerCursor
            property real startY
            property real startFraction
            onPressed: (mouse) => { startY = mapToItem(null, 0, mouse.y).y; startFraction = sheet.fraction }
            onPositionChanged: (mouse) => {
                if (!sheet.parent)
                    return
                const dy = mapToItem(null, 0, mouse.y).y - startY
                const lowest = sheet.dragToClose ? 0 : sheet.minFraction
                sheet.fraction = Math.max(lowest, Math.min(sheet.maxFraction,
                                          startFraction - dy / sheet.parent.height))
            }
            onReleased: {
                if (sheet.fraction >= sheet.minFraction)
                    return
                if (sheet.parent && (sheet.minFraction - sheet.fraction) * sheet.parent.height > 40)
                    sheet.close()
                else
                    sheet.fraction = sheet.minFraction
            }
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.topMargin: 24
        }
    }
}
