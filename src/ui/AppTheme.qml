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
    readonly property color toastBase: "#1A1A0A"         // the alert toast's body, tinted with the page's colour
    readonly property color hourCool: "#1565C0"          // a quiet hour in the analytics hour chart, warming to danger

    // Ink and shade that stay the same over any palette.
    readonly property color onAccent: "white"            // text and icons drawn on a coloured fill: buttons, room faces, badges, strips
    readonly property color focusRing: "white"           // the outline of a focused button on a coloured fill
    readonly property color brightText: "white"          // text on the fixed dark surfaces (dialogs, chat, help, failure screen, dock) and names on cards
    readonly property color scrim: "black"               // the barrier behind a modal sheet or dialog, and the veil over a screen waiting on sign-in
    readonly property color shade: "black"               // shadows, and dark chips laid over a room's colour

    // The board and the compact tiles.
    readonly property color stickyNoteAmber: "#FFB300"   // a room's sticky note: its icon, band and scrolling text
    readonly property color snoozedOrange: "#EF6C00"     // the countdown chip of a snoozed room
    readonly property color snoozeOrange: "#F57C00"      // a room card's Snooze button
    readonly property color clearGreen: "#388E3C"        // a room card's Clear button
    readonly property color toastSnoozeOrange: "#E67E22" // the alert toast's Snooze button, a shade off snoozeOrange
    readonly property color toastClearGreen: "#27AE60"   // the alert toast's Clear button, a shade off clearGreen
    readonly property color onMyWayBlue: "#1E88E5"       // "On my way": help is coming
    readonly property color lateRed: "#C62828"           // the waited-time chip of a compact tile whose page is late
    readonly property color tileNoteBrown: "#B45309"     // the note band along a compact tile
    readonly property color actionBlue: "#1D4ED8"        // a blue action button: a tile's Note, the update strip's Update App
    readonly property color liveGreen: "#66BB6A"         // the connection dot and "Live" while the server is reachable
    readonly property color retryCyan: "#00BFFF"         // "Retry Now" while connecting
    readonly property color destructiveRed: "#EF4444"    // a flat button that throws something away (clearing a sticky note)

    // The dock and its bubble.
    readonly property color dockIdle: "#00BFFF"          // the dock's glow and count badge while nothing alerts
    readonly property color dockSurface: "#0D0D0D"       // the dock's body and the ring around its badges
    readonly property color dockDisc: "#1E1E2E"          // the dock's inner disc while nothing alerts
    readonly property color dockBubble: "#1A1A2E"        // the bubble window beside the dock

    // The staff chat.
    readonly property color chatHighlight: "#1D6FE8"     // the chat toast's edge and the app bar's chat icon
    readonly property color chatSurface: "#0F172A"       // the chat toast's body
    readonly property color chatSender: "#93C5FD"        // the sender's name on the chat toast
    readonly property color chatMuted: "#6B7280"         // the chat toast's close icon
    readonly property color chatTopBar: "#161D2C"        // the chat screen's top bar
    readonly property color chatBack: "#172554"          // the top bar's Back button
    readonly property color chatBackHot: "#1E3A8A"       // the Back button pressed, hovered or focused
    readonly property color chatBubble: "#1F2937"        // other people's messages and their avatars
    readonly property color chatGroupAvatar: "#374151"   // the avatar of the everyone conversation
    readonly property color chatEmptyIcon: "#374151"     // the large icon while no conversation is open
    readonly property color chatEmptyText: "#4B5563"     // the hint under it
    readonly property color chatLight: "#3B82F6"         // unread badges and the sender's name over a message
    readonly property color chatTime: "#9CA3AF"          // a message's time
    readonly property color chatError: "#EF4444"         // why the chat sign-in failed

    // Window frame and fixed dialogs.
    readonly property color captionBar: "#1D4ED8"        // the frameless window's title bar
    readonly property color captionClose: "#E81123"      // its Close button under the pointer
    readonly property color dialogSurface: "#1E293B"     // the switch-server and update-progress dialogs
    readonly property color dialogField: "#0F172A"       // a text field in those dialogs
    readonly property color signOutRed: "#E57373"        // the Sign Out button of the switch-server dialog
    readonly property color connectOrange: "#FF6B35"     // its Connect button
    readonly property color discoverCyan: "#00FFFF"      // the Auto-Discover Server button
    readonly property color signInErrorText: "#EF9A9A"   // why signing in failed
    readonly property color failureSurface: "#0A0F1E"    // the window shown when the app cannot start
    readonly property color failureHeading: "#FF5252"    // its heading
    readonly property color savedGreen: "#2E7D32"        // the Save button once the display name is saved
    readonly property color seatedGreen: "#43A047"       // an appointment whose patient is seated
    readonly property color infoBlue: "#1565C0"          // the bridge's explanation box

    // Voice paging.
    readonly property color voiceDialog: "#1A1A1A"       // the voice page dialog
    readonly property color voiceTranscript: "#0D0D0D"   // the box showing what was heard
    readonly property color voiceTranscriptBorder: "#2A2A2A" // and its frame

    // Updates.
    readonly property color updateBanner: "#1A3A1A"      // the banner offering an update
    readonly property color updateGreen: "#4ADE80"       // its icon, title and Download button
    readonly property color updateNotes: "#94A3B8"       // its release notes
    readonly property color updateLater: "#64748B"       // its Later button
    readonly property color updateStrip: "#B45309"       // the strip offering an update
    readonly property color updateWarning: "#FFD580"     // the strip's "update the server first"
    readonly property color progressBlue: "#3B82F6"      // the download progress bar

    // Help.
    readonly property color helpBackground: "#0F1015"    // the help screen
    readonly property color helpPanel: "#1A1B22"         // its title bar and cards
    readonly property color helpGrey: "#9BA3AF"          // its body text
    readonly property color helpBlue: "#2563EB"          // its buttons and step numbers

    // Sound settings.
    readonly property color settingsLine: "#2C2C2C"      // borders and dividers of the sound settings cards
    readonly property color tonePlaying: "#1C2420"       // a tone card while it plays
    readonly property color toneName: "#D0D8E0"          // a tone's name while it does not play
    readonly property color priorityNote: "#1A1200"      // the box explaining sound priorities
    readonly property color priorityHigh: "#E53935"      // the HIGH priority badge
    readonly property color priorityNormal: "#1565C0"    // the NORMAL priority badge

    // Analytics.
    readonly property color insightText: "#B3C8E8"      // an insight's words on the insight banner
    readonly property color chartBorder: "#2A2A2A"      // a chart's frame
    readonly property color chartTrack: "#1C1C1C"       // the empty part of a chart's bar
    readonly property color shareTrack: "#2A2A2A"       // the empty part of a page type's share bar
    readonly property color exportPdf: "#EF5350"        // the PDF entry of the export sheet
    readonly property color exportCsv: "#66BB6A"        // its CSV entry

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
