import QtQuick
import QtQuick.Controls
import Mendora.Ui

// The frame every dialog shares: centred over the window, modal behind the same barrier in every
// palette, as wide as `preferredWidth` allows (20 px clear of each side), on the palette's surface.
Dialog {
    property int preferredWidth: 420
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    width: Math.min(preferredWidth, parent ? parent.width - 40 : preferredWidth)
    background: Rectangle { color: AppTheme.surface; radius: 12 }

    // The keyboard goes back to where it was when the dialog opened (when that is still there).
    property Item openedFrom: null
    onAboutToShow: openedFrom = parent ? parent.Window.activeFocusItem : null
    onClosed: if (openedFrom && openedFrom.visible && openedFrom.enabled) openedFrom.forceActiveFocus()
}
