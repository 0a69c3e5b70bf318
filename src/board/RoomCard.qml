import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board

// One room of the grid: idle it shows the room and its status; with a page waiting it pulses in
// the page's colour, counts the seconds, says who is on the way, and offers Snooze, "On my way" and Clear.
FocusScope {
    id: card
    required property int roomId
    required property string name
    required property string note
    required property bool alerting
    required property string pageType
    required property color color
    required property color cardColor
    required property color statusColor
    required property string statusLabel
    required property int statusIndex
    required property string statusLine
    required property bool dotGlowing
    required property string roomIcon
    required property string alertIcon
    // From the model, moved on by the board's one-second beat: the waiting time, whether it is late,
    // the snooze countdown and what a screen reader hears.
    required property bool available
    required property int waited
    required property string waitedText
    required property bool late
    required property string countdown
    required property string accessibleValue
    // Raised again by the server for want of an answer; who said "On my way" ("" when nobody).
    required property bool overdue
    required property string responders
    property bool canSnooze: true
    property bool canRespond: false

    signal tapped()
    signal longPressed()
    signal acknowledge()
    signal snooze()
    signal respond()

    readonly property var room: ({ roomId: roomId, name: name, cardColor: cardColor, statusColor: statusColor,
                                   statusLabel: statusLabel, statusIndex: statusIndex, note: note })
    readonly property bool hasNote: note !== ""

    // The pulse drives the glow from 0.3 to 1.0 and back, 900 ms each way; every card on the
    // board shares the one pulse.
    property bool pulsing: false
    readonly property real glow: pulsing ? BoardClock.glow : 0.3
    readonly property bool snoozeShown: alerting && countdown !== ""
    // What the card is drawn with. Colours over the face are worked out as opaque colours rather than
    // drawn translucent on top: on the software renderer an opaque rounded rectangle costs a fraction
    // of a translucent one, and the pulse redraws the whole card.
    readonly property color faceColor: AppTheme.blend(AppTheme.card, color, alerting ? glow * 0.12 : 0.08)

    // The pulse starts and stops as the card turns alerting or idle.
    function setPulsing(on) {
        if (on === pulsing)
            return
        if (on)
            BoardClock.startPulse()
        else
            BoardClock.stopPulse()
        pulsing = on
    }
    Component.onDestruction: setPulsing(false)
    onAlertingChanged: setPulsing(alerting)
    Component.onCompleted: setPulsing(alerting)

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    // Read after the name (accessibleValue); also the description: AT-SPI and UI Automation read a button's description, not its value.
    Accessible.description: accessibleValue
    Accessible.onPressAction: card.tapped()
    // The room menu for a screen reader, which has no long press. On an alerting card the long
    // press (and the Menu key) acknowledges, so the menu is reached this way or with Shift+F10.
    function accessibleShowMenu() { card.longPressed() }
    // Turning alerting or idle eases the card into its new colour (the pulse itself is not eased).
    Behavior on color { ColorAnimation { duration: 300 } }

    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()
    Keys.onSpacePressed: card.tapped()
    Keys.onMenuPressed: card.alerting ? card.acknowledge() : card.longPressed()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            card.longPressed()
            event.accepted = true
        }
    }

    // Shadow: idle a small dark one, alerting a coloured glow that breathes with the pulse.
    BoxShadow {
        offsetY: card.alerting ? 0 : 2
        radius: 14
        color: card.alerting ? AppTheme.alpha(card.color, 0.7) : AppTheme.alpha(AppTheme.shade, 0.3)
        blurRadius: card.alerting ? 18 : 4
        spread: card.alerting ? 2 : 0
        opacity: card.alerting ? card.glow : 1
        whole: card.alerting // it pulses
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 14
        color: card.faceColor
        border.width: card.alerting ? 2 : 1
        // The card colour at 0.7 + glow × 0.3 (alerting) or 35 % over the face.
        border.color: AppTheme.blend(card.faceColor, card.color, card.alerting ? 0.7 + card.glow * 0.3 : 0.35)
        Behavior on border.width { NumberAnimation { duration: 300 } }
    }
    Rectangle { // keyboard focus
        anchors.fill: parent
        anchors.margins: -3
        radius: 16
        color: "transparent"
        border.width: 2
        border.color: AppTheme.silver
        visible: card.activeFocus
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: face.border.width

        // Top strip: elapsed badge, sliding note, snooze badge.
        Item {
            id: strip
            visible: card.alerting || card.hasNote
            width: parent.width
            height: visible ? 22 : 0
            clip: true
            Rectangle {
                anchors.fill: parent
                anchors.bottomMargin: -14
                radius: 13
                color: AppTheme.blend(card.faceColor, AppTheme.stickyNoteAmber, 0.13) // amber at 13 % over the face
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.alpha(AppTheme.stickyNoteAmber, 0.5) }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 4
                Rectangle {
                    id: elapsedBadge
                    objectName: "elapsedBadge"
                    visible: card.alerting && card.waited > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: elapsedText.implicitWidth + 8
                    height: 15
                    radius: 4
                    color: card.late || card.overdue ? AppTheme.alpha(AppTheme.danger, 0.85) : AppTheme.alpha(AppTheme.shade, 0.45)
                    Text {
                        id: elapsedText
                        objectName: "elapsedText"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: card.overdue ? "OVERDUE " + card.waitedText : card.waitedText
                        // Also in the card's value, in other words; here as drawn, for review by line.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: card.late || card.overdue ? AppTheme.onAccent : AppTheme.alpha(AppTheme.onAccent, 0.7)
                        font.pixelSize: 9
                        font.bold: true
                    }
                }
                MdIcon {
                    visible: card.hasNote
                    name: "sticky_note_2"
                    size: 11
                    color: AppTheme.stickyNoteAmber
                    anchors.verticalCenter: parent.verticalCenter
                }
                ScrollingNote {
                    visible: card.hasNote
                    text: card.note
                    width: Math.max(0, parent.width - x - (snoozeBadge.visible ? snoozeBadge.width + 4 : 0))
                    height: parent.height
                }
                Item {
                    visible: !card.hasNote
                    width: Math.max(0, parent.width - x - (snoozeBadge.visible ? snoozeBadge.width + 4 : 0))
                    height: 1
                }
                Rectangle {
                    id: snoozeBadge
                    objectName: "snoozeBadge"
                    visible: card.snoozeShown
                    anchors.verticalCenter: parent.verticalCenter
                    width: snoozeRow.implicitWidth + 8
                    height: 15
                    radius: 4
                    color: AppTheme.alpha(AppTheme.snoozedOrange, 0.88)
                    Row {
                        id: snoozeRow
                        anchors.centerIn: parent
                        spacing: 2
                        MdIcon { name: "snooze"; size: 10; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "snoozeText"
                            textFormat: Text.PlainText
                            text: card.countdown
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.onAccent
                            font.pixelSize: 9
                            font.bold: true
                        }
                    }
                }
            }
        }

        // Body.
        Item {
            width: parent.width
            height: parent.height - strip.height - (actionBar.visible ? actionBar.height : 0)
            Column {
                id: heading
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 6
                spacing: 3
                Item {
                    visible: card.alerting
                    width: parent.width
                    height: alertName.implicitHeight
                    Text {
                        id: alertName
                        objectName: "alertRoomName"
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: alertRoomIcon.left
                        anchors.rightMargin: 4
                        text: card.name
                        // White on the dark palettes' cards; white would vanish on a light card.
                        color: AppTheme.card.hslLightness < 0.5 ? AppTheme.alpha(AppTheme.brightText, 0.95) : AppTheme.silver
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    MdIcon {
                        id: alertRoomIcon
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.roomIcon
                        size: 13
                        color: AppTheme.alpha(card.color, 0.7)
                    }
                }
                Row {
                    width: parent.width
                    spacing: 6
                    StatusDot {
                        anchors.verticalCenter: parent.verticalCenter
                        color: card.color
                        glowing: card.dotGlowing
                    }
                    Text {
                        objectName: "statusLine"
                        textFormat: Text.PlainText
                        width: parent.width - 16
                        text: card.statusLine
                        color: AppTheme.alpha(card.color, card.alerting ? 0.9 : 0.8)
                        font.pixelSize: 11
                        font.weight: card.alerting ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                    }
                }
                Row { // who is coming
                    visible: card.alerting && card.responders !== ""
                    width: parent.width
                    spacing: 4
                    MdIcon {
                        name: "directions_run"
                        size: 12
                        color: AppTheme.onMyWayBlue
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "respondersLine"
                        textFormat: Text.PlainText
                        width: parent.width - 16
                        text: card.responders
                        color: AppTheme.onMyWayBlue
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
            }

            // The centre icon.
            Item {
                anchors.top: heading.bottom
                anchors.bottom: footer.top
                anchors.left: parent.left
                anchors.right: parent.right
                GlowCircle {
                    visible: card.alerting
                    anchors.centerIn: parent
                    width: 74; height: 74 // the glow's reach, 16 + 20, on every side
                    circleRadius: 16
                    blurRadius: 20
                    color: AppTheme.alpha(card.color, 0.8)
                    opacity: card.glow
                }
                IconPicture {
                    objectName: "centreIcon"
                    anchors.centerIn: parent
                    width: size; height: size
                    name: card.alerting ? card.alertIcon : card.roomIcon
                    size: card.alerting ? 40 : 36
                    color: card.alerting ? card.color : AppTheme.alpha(card.color, 0.35)
                    opacity: card.alerting ? 0.55 + card.glow * 0.45 : 1
                }
            }

            Item {
                id: footer
                visible: !card.alerting
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.bottomMargin: 6
                height: card.alerting ? 0 : idleName.implicitHeight
                Text {
                    id: idleName
                    objectName: "idleRoomName"
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: noteMark.visible ? noteMark.left : parent.right
                    text: card.name
                    color: AppTheme.silver
                    font.pixelSize: 13
                    font.bold: true
                    elide: Text.ElideRight
                }
                MdIcon {
                    id: noteMark
                    visible: card.hasNote
                    anchors.right: parent.right
                    anchors.rightMargin: card.available ? 0 : 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sticky_note_2"
                    size: 12
                    color: AppTheme.stickyNoteAmber
                }
            }
        }

        // Snooze and Clear while a page waits.
        Item {
            id: actionBar
            visible: card.alerting
            width: parent.width
            height: visible ? 48 : 0
            clip: true
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: -14
                radius: 13
                color: AppTheme.blend(card.faceColor, AppTheme.shade, 0.45) // black at 45 % over the face
            }
            Row {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 6
                id: actions
                // Snooze, "On my way" (where the server takes it) and Clear share the bar.
                readonly property int buttons: 1 + (card.canSnooze ? 1 : 0) + (card.canRespond ? 1 : 0)
                readonly property real buttonWidth: (width - spacing * (buttons - 1)) / buttons
                CardButton {
                    objectName: "snoozeButton"
                    visible: card.canSnooze
                    width: actions.buttonWidth
                    text: "Snooze"
                    fill: AppTheme.snoozeOrange
                    onClicked: card.snooze()
                }
                CardButton {
                    objectName: "onMyWayButton"
                    visible: card.canRespond
                    width: actions.buttonWidth
                    text: "On my way"
                    fill: AppTheme.onMyWayBlue
                    onClicked: card.respond()
                }
                CardButton {
                    objectName: "clearButton"
                    width: actions.buttonWidth
                    text: "✓  Clear"
                    fill: AppTheme.clearGreen
                    onClicked: card.acknowledge()
                }
            }
        }
    }

    // Idle in a status other than available: a small glowing dot in the corner.
    StatusDot {
        visible: !card.alerting && !card.available
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        width: 8; height: 8
        color: card.color
        glowing: true
    }

    // Tap, long press, and the press highlight; the action bar's buttons sit above this.
    MouseArea {
        id: touch
        anchors.fill: parent
        anchors.bottomMargin: actionBar.visible ? actionBar.height : 0
        z: -1
        hoverEnabled: true
        onClicked: { card.forceActiveFocus(); card.tapped() }
        onPressAndHold: card.alerting ? card.acknowledge() : card.longPressed()
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: AppTheme.alpha(card.color, touch.pressed ? 0.2 : 0.08)
        visible: touch.pressed || touch.containsMouse
        z: 1
        enabled: false
    }

    component CardButton: AbstractButton {
        id: button
        property color fill
        height: 36
        focusPolicy: Qt.NoFocus
        Accessible.name: text
        // A screen reader's press clicks, as the pointer does (AbstractButton leaves it out).
        Accessible.onPressAction: button.clicked()
        background: Rectangle { radius: 8; color: button.down ? Qt.darker(button.fill, 1.15) : button.fill }
        contentItem: Text {
            textFormat: Text.PlainText
            text: button.text
            color: AppTheme.onAccent
            font.pixelSize: 12
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
