pragma Singleton
import QtQuick
import Mendora.Ui

// The current palette's colours for the views. Each follows ThemeService and eases into a new
// palette over 200 ms, so a theme change restyles every open screen at once, animated.
QtObject {
    readonly property int animationMs: 200

    // Fixed colours, the same in every palette.
    readonly property color acknowledgedGreen: "#66BB6A" // an acknowledged page in the alert log
    readonly property color insightTop: "#1B3A6B"        // the analytics insight banner's gradient
    readonly property color insightBottom: "#0D2040"
    readonly property color insightAccent: "#64B5F6"     // its icon and heading
    readonly property color accentOrange: "#FB8C00"      // switches and the main button of a form
    readonly property color accentCyan: "#06B6D4"        // a form's secondary actions
    readonly property color resultGreen: "#43A047"       // a check that passed
    readonly property color errorRed: "#C62828"          // a check or send that failed
    readonly property color chatBlue: "#1D4ED8"          // the staff chat's own messages and buttons

    property color bg: ThemeService.bg
    property color surface: ThemeService.surface
    property color card: ThemeService.card
    property color silver: ThemeService.silver
    property color silverDim: ThemeService.silverDim
    property color success: ThemeService.success
    property color danger: ThemeService.danger
    property color warning: ThemeService.warning
    property color info: ThemeService.info

    Behavior on bg { ColorAnimation { duration: 200 } }
    Behavior on surface { ColorAnimation { duration: 200 } }
    Behavior on card { ColorAnimation { duration: 200 } }
    Behavior on silver { ColorAnimation { duration: 200 } }
    Behavior on silverDim { ColorAnimation { duration: 200 } }
    Behavior on success { ColorAnimation { duration: 200 } }
    Behavior on danger { ColorAnimation { duration: 200 } }
    Behavior on warning { ColorAnimation { duration: 200 } }
    Behavior on info { ColorAnimation { duration: 200 } }

    function alpha(c, opacity) { return Qt.rgba(c.r, c.g, c.b, opacity) }
    // `a` moved the fraction `t` of the way toward `b`, opaque.
    function blend(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1)
    }
}
