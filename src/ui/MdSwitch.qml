import QtQuick
import QtQuick.Controls
import Mendora.Ui

// Switch in the palette's colours: thumb silver when on, silverDim when off; track silverDim at
// 40 % (on) or 10 % (off).
Switch {
    id: control
    // A screen's own colour for the on state (thumb, and the track at 50 %); transparent keeps the palette's.
    property color accent: "transparent"
    readonly property bool accented: accent.a > 0
    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 26
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? (control.accented ? AppTheme.alpha(control.accent, 0.5) : ThemeService.material.switchTrackOn)
                               : ThemeService.material.switchTrackOff
        // Keyboard focus shows as a silver ring, as on the app's other controls.
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? AppTheme.silver : AppTheme.alpha(AppTheme.silverDim, 0.4)
        Rectangle {
            width: 18; height: 18; radius: 9
            y: (parent.height - height) / 2
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked ? (control.accented ? control.accent : ThemeService.material.switchThumbOn)
                                   : ThemeService.material.switchThumbOff
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    // The style's label in plain text: a switch's text may name a room.
    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: AppTheme.silver
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
