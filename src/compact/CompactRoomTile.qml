import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// A room on the floating board: its page (icon, type, time waited, snooze) or its name and status,
// its note, and with a page the Note / Snooze / On my way / Clear bar. Tap pages the room; a long press clears
// its page and does nothing on an idle tile.
FocusScope {
    id: tile
    property int roomId
    property string name
    property string note
    property bool alerting
    property color pageColor
    property color cardColor
    property bool available: true
    property string statusLabel
    property string compactIcon
    property string compactType
    property int waited
    property string waitedText
    property bool late
    property string countdown
    property string accessibleValue
    // Raised again for want of an answer; who said "On my way"; whether the server takes it.
    property bool overdue
    property string responders
    property bool canRespond
    readonly property color tint: alerting ? pageColor : cardColor
    readonly property bool hasNote: note.trim().length > 0

    signal tapped()
    signal acknowledge()
    signal snooze()
    signal respond()
    signal noteRequested()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: accessibleValue
    Accessible.onPressAction: tile.tapped()
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()
    Keys.onSpacePressed: tile.tapped()
    Keys.onMenuPressed: if (tile.alerting) tile.acknowledge()

    BoxShadow { // a glow with a page only
        visible: tile.alerting
        radius: 8
        color: AppTheme.alpha(tile.tint, 0.5)
        blurRadius: 8
        spread: 1
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 8
        color: AppTheme.alpha(tile.tint, tile.alerting ? 0.9 : 0.75)
        border.width: tile.alerting ? 1.5 : 1
        border.color: tile.alerting ? AppTheme.alpha(AppTheme.onAccent, 0.6) : AppTheme.alpha(tile.tint, 0.4)
        Behavior on color { ColorAnimation { duration: 300 } }
        Behavior on border.color { ColorAnimation { duration: 300 } }
    }
    Rectangle { // keyboard focus
        anchors.fill: parent
        anchors.margins: -2
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: AppTheme.silver
        visible: tile.activeFocus
    }

    MouseArea {
        objectName: "tileTouch"
        anchors.fill: parent
        anchors.bottomMargin: actionBar.visible ? actionBar.height : 0
        onClicked: { tile.forceActiveFocus(); tile.tapped() }
        onPressAndHold: if (tile.alerting) tile.acknowledge()
    }

    // With a page the tile is short for its bar: the icon stands beside the name, the type below.
    Column {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: tile.alerting ? -actionBar.height / 2 : (noteStrip.visible ? -noteStrip.height / 2 : 0)
        width: parent.width - 12
        spacing: 0
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 3
            MdIcon {
                visible: tile.alerting
                anchors.verticalCenter: parent.verticalCenter
                name: tile.compactIcon
                size: 22
                color: AppTheme.onAccent
            }
            Text {
                objectName: "tileName"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, content.width - (tile.alerting ? 25 : 0))
                text: tile.name
                color: AppTheme.onAccent
                font.pixelSize: 11
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Text {
            objectName: "tileType"
            textFormat: Text.PlainText
            visible: tile.alerting
            width: parent.width
            text: tile.compactType
            color: AppTheme.alpha(AppTheme.onAccent, 0.85)
            font.pixelSize: 9
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "tileResponders"
            textFormat: Text.PlainText
            visible: tile.alerting && tile.responders !== ""
            width: parent.width
            text: tile.responders
            color: AppTheme.onAccent
            font.pixelSize: 8
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            visible: !tile.alerting && !tile.available
            width: parent.width
            text: tile.statusLabel
            color: AppTheme.alpha(AppTheme.onAccent, 0.75)
            font.pixelSize: 9
            font.italic: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Rectangle { // how long the page has waited
        objectName: "tileElapsed"
        visible: tile.alerting && tile.waited > 0
        x: 4; y: 3
        width: elapsedRow.implicitWidth + 8
        height: elapsedText.implicitHeight + 2
        radius: 4
        color: tile.late || tile.overdue ? AppTheme.alpha(AppTheme.lateRed, 0.9) : AppTheme.alpha(AppTheme.shade, 0.54)
        Row {
            id: elapsedRow
            anchors.centerIn: parent
            spacing: 2
            // Overdue: a warning sign rather than a word, the tile is small.
            MdIcon { visible: tile.overdue; name: "warning"; size: 9; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: elapsedText
                objectName: "tileElapsedText"
                textFormat: Text.PlainText
                text: tile.waitedText
                color: tile.late || tile.overdue ? AppTheme.onAccent : AppTheme.alpha(AppTheme.onAccent, 0.7)
                font.pixelSize: 8
                font.bold: true
            }
        }
    }
    Rectangle { // the snooze still running
        objectName: "tileSnooze"
        visible: tile.alerting && tile.countdown.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 4
        y: 3
        width: snoozeRow.implicitWidth + 8
        height: snoozeRow.implicitHeight + 2
        radius: 4
        color: AppTheme.alpha(AppTheme.snoozedOrange, 0.92)
        Row {
            id: snoozeRow
            anchors.centerIn: parent
            spacing: 2
            MdIcon { name: "snooze"; size: 9; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "tileCountdown"
                textFormat: Text.PlainText
                text: tile.countdown
                color: AppTheme.onAccent
                font.pixelSize: 8
                font.bold: true
            }
        }
    }
    Rectangle { // the sticky note, above the action bar when there is one
        id: noteStrip
        objectName: "tileNote"
        visible: tile.hasNote
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tile.alerting ? actionBar.height : 0
        height: noteText.implicitHeight + 4
        radius: tile.alerting ? 0 : 8
        color: AppTheme.alpha(AppTheme.tileNoteBrown, 0.92)
        Row {
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            spacing: 3
            MdIcon { name: "sticky_note_2"; size: 10; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: noteText
                textFormat: Text.PlainText
                width: parent.width - 13
                anchors.verticalCenter: parent.verticalCenter
                text: tile.note.trim()
                color: AppTheme.onAccent
                font.pixelSize: 9
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Rectangle { // with a page: Note, Snooze, Clear
        id: actionBar
        visible: tile.alerting
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 30
        color: "transparent"
        clip: true
        Rectangle { // rounded at the bottom only: the top rounding falls outside the clip
            anchors.fill: parent
            anchors.topMargin: -8
            radius: 8
            color: AppTheme.alpha(AppTheme.shade, 0.55)
        }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 3
            spacing: 3
            TileButton {
                objectName: "tileNoteButton"
                text: tile.hasNote ? "✎ Note" : "+ Note"
                fill: AppTheme.actionBlue
                onClicked: tile.noteRequested()
            }
            TileButton {
                objectName: "tileSnoozeButton"
                text: "Snooze"
                fill: AppTheme.snoozeOrange
                onClicked: tile.snooze()
            }
            TileButton {
                objectName: "tileOnMyWayButton"
                visible: tile.canRespond
                text: "On my way"
                Layout.preferredWidth: 1.3 // the longest label of the four
                fill: AppTheme.onMyWayBlue
                onClicked: tile.respond()
            }
            TileButton {
                objectName: "tileClearButton"
                text: "✓ Clear"
                fill: AppTheme.clearGreen
                onClicked: tile.acknowledge()
            }
        }
    }

    component TileButton: AbstractButton {
        id: button
        property color fill
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // equal shares
        implicitHeight: 24
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.onPressAction: button.clicked()
        background: Rectangle {
            radius: 5
            color: button.down ? Qt.darker(button.fill, 1.2) : button.fill
            border.width: button.visualFocus ? 2 : 0
            border.color: AppTheme.focusRing
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: button.text
            color: AppTheme.onAccent
            font.pixelSize: 9
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
