import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Voice

// Voice Page: tap the microphone, say the page, check what was understood, tap "Send Page".
Popup {
    id: dialog
    objectName: "voicePageDialog"
    // The dialog's own controller; the dashboard opens it with openFor and sends what it asks for.
    readonly property VoicePageController controller: VoicePageController {
        onPageRequested: (roomId, typeId) => dialog.pageRequested(roomId, typeId)
        onSnack: (text, color, ms) => dialog.snack(text, color, ms)
    }
    signal pageRequested(int roomId, int typeId)
    signal snack(string text, color color, int durationMs)
    // "Voice Page" for these rooms (the board's room model) and alert types.
    function openFor(rooms, alertTypes) { controller.openFor(rooms, alertTypes) }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.54) }
    width: Math.min(380, parent ? parent.width - 40 : 380)
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    padding: 24
    background: Rectangle { color: AppTheme.voiceDialog; radius: 16 }

    readonly property bool listening: controller ? controller.listening : false
    readonly property color matchColor: controller && controller.matched ? controller.matchColor : AppTheme.silver
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // The dialog follows its controller, and any close here tells the controller.
    Connections {
        target: dialog.controller
        function onOpenChanged() {
            if (dialog.controller.open)
                dialog.open()
            else
                dialog.close()
        }
    }
    onClosed: if (controller) controller.close()

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                MdIcon { name: "record_voice_over"; size: 20; color: AppTheme.silver }
                Text {
                    text: "Voice Page"
                    color: AppTheme.silver
                    font.pixelSize: 16
                    font.bold: true
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                AbstractButton {
                    id: closeButton
                    objectName: "voiceCloseButton"
                    implicitWidth: 32; implicitHeight: 32
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close"
                    onClicked: dialog.close()
                    Keys.onReturnPressed: clicked()
                    contentItem: Text {
                        text: "✕"
                        color: AppTheme.silverDim
                        font.pixelSize: 16
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 16
                        color: closeButton.hovered ? dialog.tint(AppTheme.silver, 0.08) : "transparent"
                        border.width: closeButton.visualFocus ? 2 : 0
                        border.color: AppTheme.silver
                    }
                }
            }

            AbstractButton {
                id: mic
                objectName: "micButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                implicitWidth: 80; implicitHeight: 80
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: dialog.listening ? "Stop listening" : "Start listening"
                Accessible.description: dialog.listening ? "Tap to stop" : "Tap to speak"
                onClicked: dialog.controller.micTapped()
                Keys.onReturnPressed: clicked()
                background: Rectangle {
                    radius: 40
                    color: dialog.listening ? dialog.tint(AppTheme.danger, 0.15) : dialog.tint(AppTheme.silver, 0.10)
                    border.width: dialog.listening ? 2.5 : 1.5
                    border.color: dialog.listening ? AppTheme.danger : AppTheme.silverDim
                    Behavior on color { ColorAnimation { duration: 200 } }
                    Behavior on border.color { ColorAnimation { duration: 200 } }
                    Behavior on border.width { NumberAnimation { duration: 200 } }
                    Rectangle { // keyboard focus
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: 44
                        color: "transparent"
                        border.width: 2
                        border.color: AppTheme.silver
                        visible: mic.visualFocus
                    }
                }
                contentItem: MdIcon {
                    name: dialog.listening ? "stop" : "mic"
                    size: 36
                    color: dialog.listening ? AppTheme.danger : AppTheme.silver
                }
            }

            Text {
                objectName: "micHint"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                text: dialog.listening ? "Tap to stop" : "Tap to speak"
                color: AppTheme.silverDim
                font.pixelSize: 12
            }

            Rectangle {
                objectName: "transcriptBox"
                visible: dialog.controller && dialog.controller.transcript !== ""
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: transcriptText.implicitHeight + 20
                color: AppTheme.voiceTranscript
                border.color: AppTheme.voiceTranscriptBorder
                radius: 8
                Text {
                    id: transcriptText
                    objectName: "transcript"
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.margins: 10
                    text: dialog.controller ? "\"" + dialog.controller.transcript + "\"" : ""
                    color: AppTheme.silver
                    font.pixelSize: 13
                    font.italic: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Heard: " + text
                }
            }

            Text {
                objectName: "voiceStatus"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: dialog.controller ? dialog.controller.statusText : ""
                color: dialog.controller && dialog.controller.matched ? AppTheme.success : AppTheme.silverDim
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Rectangle {
                objectName: "matchCard"
                visible: dialog.controller && dialog.controller.matched
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: matchRow.implicitHeight + 24
                radius: 8
                color: dialog.tint(dialog.matchColor, 0.10)
                border.color: dialog.tint(dialog.matchColor, 0.50)
                Accessible.role: Accessible.StaticText
                Accessible.name: matchLabel.text
                RowLayout {
                    id: matchRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    MdIcon { name: "location_on"; size: 18; color: dialog.matchColor }
                    Text {
                        id: matchLabel
                        objectName: "matchText"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: dialog.controller ? dialog.controller.matchText : ""
                        color: dialog.matchColor
                        font.pixelSize: 14
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                }
            }

            AbstractButton {
                id: sendButton
                objectName: "sendPageButton"
                visible: dialog.controller && dialog.controller.matched
                Layout.fillWidth: true
                Layout.topMargin: 12
                implicitHeight: 44
                text: "Send Page"
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: dialog.controller.send()
                Keys.onReturnPressed: clicked()
                background: Rectangle {
                    radius: 8
                    color: sendButton.down ? Qt.darker(dialog.matchColor, 1.2) : dialog.matchColor
                    border.width: sendButton.visualFocus ? 2 : 0
                    border.color: AppTheme.focusRing
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        MdIcon { name: "send"; size: 18; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            textFormat: Text.PlainText
                            text: sendButton.text
                            color: AppTheme.onAccent
                            font.pixelSize: 14
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
