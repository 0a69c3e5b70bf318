pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Compact

// The dock: the whole 100 × 100 window is the round icon. It pulses in the colour of the first
// waiting page, flashes once and shows the room in a bubble for each new leading colour, counts the
// waiting pages and shows the rooms' notes while the pointer is over their badge. A tap opens the
// full board; pressing and dragging moves it.
Rectangle {
    id: dock
    objectName: "dockView"
    property bool alerting
    property color alertColor
    property string alertRoom
    // The first page's state: raised again, who is on the way ("" when neither).
    property string alertState
    property int count
    property var notes: [] // [{ room, note }]
    signal tapped()
    signal dragStarted()

    readonly property color c: alerting ? alertColor : AppTheme.dockIdle
    property real pulse: 0 // 0 → 1 → 0, 900 ms each way, while a page waits
    property real flash: 0
    readonly property real p: alerting ? pulse : 0
    readonly property real glowAlpha: Math.min(1, 0.4 + 0.4 * p + 0.2 * flash)

    color: AppTheme.dockSurface
    Accessible.role: Accessible.Button
    Accessible.name: "Open Mendora board"
    Accessible.description: alerting ? count + " waiting, " + icon.bubbleText + (alertState !== "" ? ", " + alertState : "")
                                     : "No pages waiting"
    Accessible.onPressAction: dock.tapped()

    DockIconState {
        id: icon
        alertColor: dock.alerting ? dock.alertColor : "transparent"
        alertRoom: dock.alertRoom
        onFlash: flashAnimation.restart()
    }
    // The pulse steps 25 times a second rather than on every frame: on the software renderer the
    // eye cannot tell the two apart, and the dock is drawn half as often.
    Timer {
        interval: 40
        repeat: true
        running: dock.alerting && dock.visible
        property double startedAt: 0
        onRunningChanged: if (running) startedAt = Date.now()
        onTriggered: {
            const t = ((Date.now() - startedAt) % 1800) / 900 // 0 → 2
            const x = t < 1 ? t : 2 - t                       // there and back
            dock.pulse = x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2 // ease in-out
        }
    }
    SequentialAnimation {
        id: flashAnimation
        NumberAnimation { target: dock; property: "flash"; from: 0; to: 1; duration: 400; easing.type: Easing.OutQuad }
        NumberAnimation { target: dock; property: "flash"; from: 1; to: 0; duration: 400; easing.type: Easing.OutQuad }
    }

    MouseArea { // tap opens the board; press and drag moves the dock
        anchors.fill: parent
        property point pressedAt
        property bool dragging: false
        onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y); dragging = false }
        onPositionChanged: (mouse) => {
            if (!dragging && Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 4) {
                dragging = true
                dock.dragStarted()
            }
        }
        onClicked: if (!dragging) dock.tapped()
    }

    // The glow's blur and spread grow with the pulse. Repainting a blurred glow on every frame is
    // what costs, so two glows of fixed shape, at rest and at the pulse's height, are painted once
    // and cross-faded: the pulse then only changes their opacity.
    GlowCircle {
        anchors.fill: parent
        circleRadius: 42
        color: dock.c
        blurRadius: dock.alerting ? 20 : 10
        spread: dock.alerting ? 2 : 1
        opacity: dock.alerting ? (1 - dock.p) * dock.glowAlpha : 0.15
    }
    GlowCircle {
        visible: dock.alerting
        anchors.fill: parent
        circleRadius: 42
        color: dock.c
        blurRadius: 34
        spread: 6
        opacity: dock.p * dock.glowAlpha
    }
    Rectangle {
        objectName: "dockDisc"
        anchors.centerIn: parent
        width: 84; height: 84
        radius: 42
        color: dock.alerting ? AppTheme.alpha(dock.c, 0.1 + 0.2 * dock.p + 0.25 * dock.flash) : AppTheme.dockDisc
        border.width: dock.alerting ? 2 : 1.5
        border.color: AppTheme.alpha(dock.c, dock.alerting ? 0.55 + 0.4 * dock.p : 0.3)
        Image {
            anchors.fill: parent
            anchors.margins: 12
            source: "image://assets/md_logo.png"
            sourceSize.width: 60; sourceSize.height: 60
            Accessible.ignored: true
        }
    }

    Rectangle { // how many pages wait
        objectName: "dockCountBadge"
        visible: dock.alerting && dock.count > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        width: 22; height: 22
        radius: 11
        color: dock.c
        border.width: 2
        border.color: AppTheme.dockSurface
        Text {
            objectName: "dockCountText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: dock.count
            color: AppTheme.onAccent
            font.pixelSize: 11
            font.weight: Font.ExtraBold
        }
    }
    Rectangle { // the rooms' notes; the pointer over it shows them
        objectName: "dockNotesBadge"
        visible: dock.notes.length > 0
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: 4
        width: 22; height: 22
        radius: 11
        color: AppTheme.stickyNoteAmber
        border.width: 2
        border.color: AppTheme.dockSurface
        MdIcon { anchors.centerIn: parent; name: "sticky_note_2"; size: 12; color: AppTheme.onAccent }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton // a click still opens the board
            cursorShape: Qt.WhatsThisCursor
            onEntered: icon.notesHover = true
            onExited: icon.notesHover = false
        }
    }

    DockBubble {
        objectName: "dockNotesBubble"
        anchorWindow: dock.Window.window
        visible: dock.visible && icon.notesHover && dock.notes.length > 0
        accent: AppTheme.alpha(AppTheme.stickyNoteAmber, 0.75)
        maxWidth: 220
        verticalPadding: 10
        ColumnLayout {
            width: 196
            spacing: 5
            Row {
                spacing: 4
                MdIcon { name: "sticky_note_2"; size: 13; color: AppTheme.stickyNoteAmber; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Room Notes"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: AppTheme.stickyNoteAmber
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 0.5
                }
            }
            Repeater {
                model: dock.notes
                delegate: Column {
                    id: entry
                    required property var modelData
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: entry.modelData.room + ": " + entry.modelData.note
                    Text {
                        textFormat: Text.PlainText
                        width: 196
                        text: entry.modelData.room
                        color: AppTheme.brightText
                        font.pixelSize: 11
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: 196
                        text: entry.modelData.note
                        color: AppTheme.alpha(AppTheme.brightText, 0.75)
                        font.pixelSize: 11
                        lineHeight: 1.3
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
    DockBubble {
        objectName: "dockAlertBubble"
        anchorWindow: dock.Window.window
        alignRight: true
        visible: dock.visible && icon.alertBubble && dock.alerting
        accent: AppTheme.alpha(dock.c, 0.7)
        Column {
            spacing: 2
            // What a screen reader reads of the bubble: the room and its state.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: icon.bubbleText + (dock.alertState !== "" ? ", " + dock.alertState : "")
            Row {
                spacing: 6
                MdIcon { name: "notifications_active"; size: 14; color: dock.c; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "dockAlertText"
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, 150)
                    text: icon.bubbleText
                    color: AppTheme.brightText
                    font.pixelSize: 12
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "dockAlertState"
                visible: dock.alertState !== ""
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, 170)
                text: dock.alertState
                color: AppTheme.brightText
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }
}
