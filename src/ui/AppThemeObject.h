#pragma once

#include <QColor>
#include <QObject>
#include <QTimeLine>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQmlEngine;
class QJSEngine;

// A colour that is the same in every palette: a constant property and its static reader.
#define MD_FIXED_COLOR(name, rgb)                                                                            \
    Q_PROPERTY(QColor name READ name CONSTANT)                                                               \
  public:                                                                                                    \
    static QColor name() {                                                                                   \
        return QColor::fromRgb(rgb);                                                                         \
    }                                                                                                        \
                                                                                                             \
  private:

/// @brief The views' colours, the QML singleton AppTheme: the current palette's nine colours, each
/// easing into a new palette over 200 ms so that a theme change restyles every open screen at once,
/// and the fixed colours of the screens that draw with them. Made in C++ because every screen reads
/// it: as constants it costs the first frame nothing, where a QML object built ninety properties.
class AppThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    Q_PROPERTY(QColor bg READ bg NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor card READ card NOTIFY paletteChanged)
    Q_PROPERTY(QColor silver READ silver NOTIFY paletteChanged)
    Q_PROPERTY(QColor silverDim READ silverDim NOTIFY paletteChanged)
    Q_PROPERTY(QColor success READ success NOTIFY paletteChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QColor info READ info NOTIFY paletteChanged)

    // Fixed colours, the same in every palette.
    MD_FIXED_COLOR(acknowledgedGreen, 0x66BB6A) // an acknowledged page in the alert log
    MD_FIXED_COLOR(insightTop, 0x1B3A6B)        // the analytics insight banner's gradient
    MD_FIXED_COLOR(insightBottom, 0x0D2040)
    MD_FIXED_COLOR(insightAccent, 0x64B5F6) // its icon and heading
    MD_FIXED_COLOR(accentOrange, 0xFB8C00)  // switches and the main button of a form
    MD_FIXED_COLOR(accentCyan, 0x06B6D4)    // a form's secondary actions
    MD_FIXED_COLOR(resultGreen, 0x43A047)   // a check that passed
    MD_FIXED_COLOR(errorRed, 0xC62828)      // a check or send that failed
    MD_FIXED_COLOR(chatBlue, 0x1D4ED8)      // the staff chat's own messages and buttons
    MD_FIXED_COLOR(toastBase, 0x1A1A0A)     // the alert toast's body, tinted with the page's colour
    MD_FIXED_COLOR(hourCool, 0x1565C0)      // a quiet hour in the analytics hour chart, warming to danger

    // Ink and shade that stay the same over any palette.
    MD_FIXED_COLOR(onAccent,
                   0xFFFFFF) // text and icons drawn on a coloured fill: buttons, room faces, badges, strips
    MD_FIXED_COLOR(focusRing, 0xFFFFFF)  // the outline of a focused button on a coloured fill
    MD_FIXED_COLOR(brightText, 0xFFFFFF) // text on the fixed dark surfaces (dialogs, chat, help, failure
                                         // screen, dock) and names on cards
    MD_FIXED_COLOR(
        scrim,
        0x000000) // the barrier behind a modal sheet or dialog, and the veil over a screen waiting on sign-in
    MD_FIXED_COLOR(shade, 0x000000) // shadows, and dark chips laid over a room's colour

    // The board and the compact tiles.
    MD_FIXED_COLOR(stickyNoteAmber, 0xFFB300)   // a room's sticky note: its icon, band and scrolling text
    MD_FIXED_COLOR(snoozedOrange, 0xEF6C00)     // the countdown chip of a snoozed room
    MD_FIXED_COLOR(snoozeOrange, 0xF57C00)      // a room card's Snooze button
    MD_FIXED_COLOR(clearGreen, 0x388E3C)        // a room card's Clear button
    MD_FIXED_COLOR(toastSnoozeOrange, 0xE67E22) // the alert toast's Snooze button, a shade off snoozeOrange
    MD_FIXED_COLOR(toastClearGreen, 0x27AE60)   // the alert toast's Clear button, a shade off clearGreen
    MD_FIXED_COLOR(onMyWayBlue, 0x1E88E5)       // "On my way": help is coming
    MD_FIXED_COLOR(lateRed, 0xC62828)           // the waited-time chip of a compact tile whose page is late
    MD_FIXED_COLOR(tileNoteBrown, 0xB45309)     // the note band along a compact tile
    MD_FIXED_COLOR(actionBlue, 0x1D4ED8) // a blue action button: a tile's Note, the update strip's Update App
    MD_FIXED_COLOR(liveGreen, 0x66BB6A)  // the connection dot and "Live" while the server is reachable
    MD_FIXED_COLOR(retryCyan, 0x00BFFF)  // "Retry Now" while connecting
    MD_FIXED_COLOR(destructiveRed,
                   0xEF4444) // a flat button that throws something away (clearing a sticky note)

    // The dock and its bubble.
    MD_FIXED_COLOR(dockIdle, 0x00BFFF)    // the dock's glow and count badge while nothing alerts
    MD_FIXED_COLOR(dockSurface, 0x0D0D0D) // the dock's body and the ring around its badges
    MD_FIXED_COLOR(dockDisc, 0x1E1E2E)    // the dock's inner disc while nothing alerts
    MD_FIXED_COLOR(dockBubble, 0x1A1A2E)  // the bubble window beside the dock

    // The staff chat.
    MD_FIXED_COLOR(chatHighlight, 0x1D6FE8)   // the chat toast's edge and the app bar's chat icon
    MD_FIXED_COLOR(chatSurface, 0x0F172A)     // the chat toast's body
    MD_FIXED_COLOR(chatSender, 0x93C5FD)      // the sender's name on the chat toast
    MD_FIXED_COLOR(chatMuted, 0x6B7280)       // the chat toast's close icon
    MD_FIXED_COLOR(chatTopBar, 0x161D2C)      // the chat screen's top bar
    MD_FIXED_COLOR(chatBack, 0x172554)        // the top bar's Back button
    MD_FIXED_COLOR(chatBackHot, 0x1E3A8A)     // the Back button pressed, hovered or focused
    MD_FIXED_COLOR(chatBubble, 0x1F2937)      // other people's messages and their avatars
    MD_FIXED_COLOR(chatGroupAvatar, 0x374151) // the avatar of the everyone conversation
    MD_FIXED_COLOR(chatEmptyIcon, 0x374151)   // the large icon while no conversation is open
    MD_FIXED_COLOR(chatEmptyText, 0x4B5563)   // the hint under it
    MD_FIXED_COLOR(chatLight, 0x3B82F6)       // unread badges and the sender's name over a message
    MD_FIXED_COLOR(chatTime, 0x9CA3AF)        // a message's time
    MD_FIXED_COLOR(chatError, 0xEF4444)       // why the chat sign-in failed

    // Window frame and fixed dialogs.
    MD_FIXED_COLOR(captionBar, 0x1D4ED8)      // the frameless window's title bar
    MD_FIXED_COLOR(captionClose, 0xE81123)    // its Close button under the pointer
    MD_FIXED_COLOR(dialogSurface, 0x1E293B)   // the switch-server and update-progress dialogs
    MD_FIXED_COLOR(dialogField, 0x0F172A)     // a text field in those dialogs
    MD_FIXED_COLOR(signOutRed, 0xE57373)      // the Sign Out button of the switch-server dialog
    MD_FIXED_COLOR(connectOrange, 0xFF6B35)   // its Connect button
    MD_FIXED_COLOR(discoverCyan, 0x00FFFF)    // the Auto-Discover Server button
    MD_FIXED_COLOR(signInErrorText, 0xEF9A9A) // why signing in failed
    MD_FIXED_COLOR(failureSurface, 0x0A0F1E)  // the window shown when the app cannot start
    MD_FIXED_COLOR(failureHeading, 0xFF5252)  // its heading
    MD_FIXED_COLOR(savedGreen, 0x2E7D32)      // the Save button once the display name is saved
    MD_FIXED_COLOR(seatedGreen, 0x43A047)     // an appointment whose patient is seated
    MD_FIXED_COLOR(infoBlue, 0x1565C0)        // the bridge's explanation box

    // Voice paging.
    MD_FIXED_COLOR(voiceDialog, 0x1A1A1A)           // the voice page dialog
    MD_FIXED_COLOR(voiceTranscript, 0x0D0D0D)       // the box showing what was heard
    MD_FIXED_COLOR(voiceTranscriptBorder, 0x2A2A2A) // and its frame

    // Updates.
    MD_FIXED_COLOR(updateBanner, 0x1A3A1A)  // the banner offering an update
    MD_FIXED_COLOR(updateGreen, 0x4ADE80)   // its icon, title and Download button
    MD_FIXED_COLOR(updateNotes, 0x94A3B8)   // its release notes
    MD_FIXED_COLOR(updateLater, 0x64748B)   // its Later button
    MD_FIXED_COLOR(updateStrip, 0xB45309)   // the strip offering an update
    MD_FIXED_COLOR(updateWarning, 0xFFD580) // the strip's "update the server first"
    MD_FIXED_COLOR(progressBlue, 0x3B82F6)  // the download progress bar

    // Help.
    MD_FIXED_COLOR(helpBackground, 0x0F1015) // the help screen
    MD_FIXED_COLOR(helpPanel, 0x1A1B22)      // its title bar and cards
    MD_FIXED_COLOR(helpGrey, 0x9BA3AF)       // its body text
    MD_FIXED_COLOR(helpBlue, 0x2563EB)       // its buttons and step numbers

    // Sound settings.
    MD_FIXED_COLOR(settingsLine, 0x2C2C2C)   // borders and dividers of the sound settings cards
    MD_FIXED_COLOR(tonePlaying, 0x1C2420)    // a tone card while it plays
    MD_FIXED_COLOR(toneName, 0xD0D8E0)       // a tone's name while it does not play
    MD_FIXED_COLOR(priorityNote, 0x1A1200)   // the box explaining sound priorities
    MD_FIXED_COLOR(priorityHigh, 0xE53935)   // the HIGH priority badge
    MD_FIXED_COLOR(priorityNormal, 0x1565C0) // the NORMAL priority badge

    // Analytics.
    MD_FIXED_COLOR(insightText, 0xB3C8E8) // an insight's words on the insight banner
    MD_FIXED_COLOR(chartBorder, 0x2A2A2A) // a chart's frame
    MD_FIXED_COLOR(chartTrack, 0x1C1C1C)  // the empty part of a chart's bar
    MD_FIXED_COLOR(shareTrack, 0x2A2A2A)  // the empty part of a page type's share bar
    MD_FIXED_COLOR(exportPdf, 0xEF5350)   // the PDF entry of the export sheet
    MD_FIXED_COLOR(exportCsv, 0x66BB6A)   // its CSV entry

  public:
    explicit AppThemeObject(QObject *parent = nullptr);
    static AppThemeObject *create(QQmlEngine *, QJSEngine *) { return new AppThemeObject; }

    static int animationMs() { return 200; }
    [[nodiscard]] QColor bg() const { return m_shown[Bg]; }
    [[nodiscard]] QColor surface() const { return m_shown[Surface]; }
    [[nodiscard]] QColor card() const { return m_shown[Card]; }
    [[nodiscard]] QColor silver() const { return m_shown[Silver]; }
    [[nodiscard]] QColor silverDim() const { return m_shown[SilverDim]; }
    [[nodiscard]] QColor success() const { return m_shown[Success]; }
    [[nodiscard]] QColor danger() const { return m_shown[Danger]; }
    [[nodiscard]] QColor warning() const { return m_shown[Warning]; }
    [[nodiscard]] QColor info() const { return m_shown[Info]; }

    /// `c` with this opacity (0 to 1).
    Q_INVOKABLE static QColor alpha(const QColor &c, qreal opacity);
    /// `a` moved the fraction `t` of the way toward `b`, opaque.
    Q_INVOKABLE static QColor blend(const QColor &a, const QColor &b, qreal t);

  Q_SIGNALS:
    void paletteChanged();

  private:
    enum Role { Bg, Surface, Card, Silver, SilverDim, Success, Danger, Warning, Info, RoleCount };
    using Colours = std::array<QColor, RoleCount>;
    static Colours currentPalette();
    void ease(qreal t);

    Colours m_from;
    Colours m_to;
    Colours m_shown;
    // Ticked from its own timer, never from inside a binding: an animation started by a binding
    // (a Behavior) brings the animation timers' late ticks up to date on the spot, and a palette
    // colour changing then would re-enter that binding.
    QTimeLine m_easing;
};

#undef MD_FIXED_COLOR
