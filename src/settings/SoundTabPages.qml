pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Settings

// The tab pages: the tone library, the tone of each role, the priority order.
ColumnLayout {
    id: pages
    property SoundSettingsController settings
    spacing: 0
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.settingsLine }
    component Chip: Rectangle {
        property string label
        property color tint: AppTheme.silverDim
        radius: 10
        color: AppTheme.alpha(tint, 0.15)
        implicitWidth: chipText.implicitWidth + 14
        implicitHeight: chipText.implicitHeight + 6
        Text { id: chipText; textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text; anchors.centerIn: parent; text: parent.label; color: parent.tint; font.pixelSize: 10; font.bold: true }
    }
    // TONE LIBRARY
    ColumnLayout {
        visible: pages.settings.tab === 0
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 10
        Repeater {
            model: pages.settings.tones
            delegate: Rectangle {
                id: toneCard
                required property var modelData
                readonly property bool playing: pages.settings.previewing === modelData.id
                objectName: "toneCard"
                Layout.fillWidth: true
                implicitHeight: toneRow.implicitHeight + 24
                radius: 12
                color: playing ? AppTheme.tonePlaying : AppTheme.card
                border.color: playing ? AppTheme.alpha(AppTheme.silver, 0.5) : AppTheme.settingsLine
                border.width: playing ? 1.5 : 1
                Behavior on color { ColorAnimation { duration: 200 } }
                RowLayout {
                    id: toneRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Rectangle {
                        implicitWidth: 48; implicitHeight: 48
                        radius: 10
                        color: AppTheme.alpha(AppTheme.silver, 0.08)
                        MdIcon { anchors.centerIn: parent; name: toneCard.playing ? "volume_up" : toneCard.modelData.icon; size: 24; color: AppTheme.silver }
                        MouseArea { anchors.fill: parent; onClicked: pages.settings.preview(toneCard.modelData.id) }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text { textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text; text: toneCard.modelData.name; color: toneCard.playing ? AppTheme.silver : AppTheme.toneName; font.bold: true; font.pixelSize: 14 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: toneCard.modelData.description
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.alpha(AppTheme.silverDim, 0.65)
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            Layout.fillWidth: true
                            visible: toneCard.modelData.roles.length > 0
                            spacing: 4
                            Repeater {
                                model: toneCard.modelData.roles
                                delegate: Chip { required property string modelData; label: modelData }
                            }
                        }
                    }
                    AbstractButton {
                        id: playButton
                        objectName: "previewButton"
                        implicitWidth: 40; implicitHeight: 40
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: (toneCard.playing ? "Playing " : "Preview ") + toneCard.modelData.name
                        onClicked: pages.settings.preview(toneCard.modelData.id)
                        Keys.onReturnPressed: clicked()
                        background: Rectangle { radius: 20; color: AppTheme.alpha(AppTheme.silver, 0.1); border.width: playButton.visualFocus ? 2 : 0; border.color: AppTheme.silver }
                        contentItem: MdIcon { name: toneCard.playing ? "pause" : "play_arrow"; size: 22; color: AppTheme.silver }
                    }
                }
            }
        }
    }
    // ROLE ASSIGN
    ColumnLayout {
        visible: pages.settings.tab === 1
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 8
        Repeater {
            model: pages.settings.roles
            delegate: Rectangle {
                id: roleCard
                required property var modelData
                readonly property bool playing: pages.settings.previewing === modelData.tone
                objectName: "roleCard"
                Layout.fillWidth: true
                implicitHeight: roleColumn.implicitHeight + 24
                radius: 12
                color: AppTheme.card
                border.color: AppTheme.settingsLine
                ColumnLayout {
                    id: roleColumn
                    anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 10
                    RowLayout {
                        spacing: 10
                        Rectangle {
                            implicitWidth: 34; implicitHeight: 34; radius: 8
                            color: Qt.rgba(roleCard.modelData.color.r, roleCard.modelData.color.g, roleCard.modelData.color.b, 0.12)
                            MdIcon { anchors.centerIn: parent; name: roleCard.modelData.icon; size: 18; color: roleCard.modelData.color }
                        }
                        Text { textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text; Layout.fillWidth: true; text: roleCard.modelData.label; color: AppTheme.silver; font.bold: true; font.pixelSize: 14 }
                        AbstractButton {
                            id: rolePreview
                            objectName: "rolePreview"
                            implicitHeight: 30
                            implicitWidth: previewRow.implicitWidth + 16
                            focusPolicy: Qt.StrongFocus
                            text: roleCard.playing ? "Playing" : "Preview"
                            Accessible.role: Accessible.Button
                            Accessible.name: text + " " + roleCard.modelData.label
                            onClicked: pages.settings.preview(roleCard.modelData.tone)
                            Keys.onReturnPressed: clicked()
                            background: Rectangle { radius: 15; color: AppTheme.alpha(AppTheme.silver, 0.08); border.color: rolePreview.visualFocus ? AppTheme.silver : AppTheme.settingsLine }
                            contentItem: Item {
                                Row {
                                    id: previewRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    MdIcon { name: roleCard.playing ? "volume_up" : "play_arrow"; size: 14; color: AppTheme.silver; anchors.verticalCenter: parent.verticalCenter }
                                    Text { textFormat: Text.PlainText; text: rolePreview.text; color: AppTheme.silver; font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter }
                                }
                            }
                        }
                    }
                    Divider {}
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: pages.settings.tones
                            delegate: AbstractButton {
                                id: choice
                                required property var modelData
                                readonly property bool chosen: roleCard.modelData.tone === modelData.id
                                readonly property color roleColor: roleCard.modelData.color
                                objectName: "toneChoice"
                                implicitHeight: 32
                                implicitWidth: choiceRow.implicitWidth + 20
                                text: modelData.name
                                focusPolicy: Qt.StrongFocus
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: roleCard.modelData.label + ": " + text
                                Accessible.checked: chosen
                                onClicked: pages.settings.chooseTone(roleCard.modelData.id, modelData.id)
                                Keys.onReturnPressed: clicked()
                                background: Rectangle {
                                    radius: 16
                                    color: choice.chosen ? Qt.rgba(choice.roleColor.r, choice.roleColor.g, choice.roleColor.b, 0.15) : AppTheme.surface
                                    border.width: choice.chosen || choice.visualFocus ? 1.5 : 1
                                    border.color: choice.chosen ? Qt.rgba(choice.roleColor.r, choice.roleColor.g, choice.roleColor.b, 0.7)
                                                                : (choice.visualFocus ? AppTheme.silver : AppTheme.settingsLine)
                                }
                                contentItem: Item {
                                    Row {
                                        id: choiceRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        MdIcon { visible: choice.chosen; name: "check"; size: 14; color: choice.roleColor; anchors.verticalCenter: parent.verticalCenter }
                                        Text {
                                            textFormat: Text.PlainText
                                            text: choice.text
                                            color: choice.chosen ? choice.roleColor : AppTheme.silverDim
                                            font.bold: choice.chosen
                                            font.pixelSize: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // PRIORITY
    ColumnLayout {
        visible: pages.settings.tab === 2
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 12
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: infoRow.implicitHeight + 24
            radius: 10
            color: AppTheme.priorityNote
            border.color: AppTheme.alpha(AppTheme.warning, 0.3)
            RowLayout {
                id: infoRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                MdIcon { name: "info"; size: 18; color: AppTheme.warning; Layout.alignment: Qt.AlignTop }
                Text {
                    Layout.fillWidth: true
                    text: "When two pages arrive simultaneously, Mendora plays the highest-priority sound first. Lower-priority sounds are held in a queue and played in order after urgent ones finish."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
        Repeater {
            model: [
                { badge: "URGENT", color: AppTheme.danger, text: "Emergency — immediately preempts any playing sound.", labels: ["Emergency"], icon: "emergency" },
                { badge: "HIGH", color: AppTheme.priorityHigh, text: "Doctor alerts — preempt Normal and Low sounds.", labels: ["Doctor Needed", "Doctor Exam"], icon: "medical_services" },
                { badge: "NORMAL", color: AppTheme.priorityNormal, text: "Staff requests — queued behind High/Urgent.", labels: ["Hygienist Needed", "Assistant Needed", "Nitrous Needed"], icon: "person" },
                { badge: "LOW", color: AppTheme.silverDim, text: "General pages — play last in queue.", labels: ["All Other Alerts"], icon: "notifications" }
            ]
            delegate: Rectangle {
                id: level
                required property var modelData
                readonly property color tint: modelData.color
                Layout.fillWidth: true
                implicitHeight: levelRow.implicitHeight + 24
                radius: 12
                color: AppTheme.card
                border.color: AppTheme.settingsLine
                RowLayout {
                    id: levelRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 40; implicitHeight: 40; radius: 10
                        color: Qt.rgba(level.tint.r, level.tint.g, level.tint.b, 0.12)
                        MdIcon { anchors.centerIn: parent; name: level.modelData.icon; size: 20; color: level.tint }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Chip { label: level.modelData.badge; tint: level.tint }
                        Text { textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text; Layout.fillWidth: true; text: level.modelData.text; color: AppTheme.silver; font.pixelSize: 13; wrapMode: Text.Wrap }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 4
                            Repeater {
                                model: level.modelData.labels
                                delegate: Chip { required property string modelData; label: modelData }
                            }
                        }
                    }
                }
            }
        }
    }
}
