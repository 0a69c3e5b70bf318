import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Settings

// Master Controls, Alert Volume and Quiet Hours.
ColumnLayout {
    id: sections
    property SoundSettingsController settings
    property bool wide
    spacing: wide ? 20 : 16
    component SectionTitle: Text {
        textFormat: Text.PlainText
        color: AppTheme.silverDim
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 1.5
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Panel: Rectangle {
        default property alias rows: panelColumn.data
        Layout.fillWidth: true
        implicitHeight: panelColumn.implicitHeight
        radius: 12
        color: AppTheme.card
        border.color: AppTheme.settingsLine
        ColumnLayout { id: panelColumn; anchors.left: parent.left; anchors.right: parent.right; spacing: 0 }
    }
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.settingsLine }
    component SwitchRow: RowLayout {
        id: row
        property string iconName
        property string title
        property string subtitle
        property bool on
        property string switchName
        signal toggled(bool on)
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 12
        MdIcon { name: row.iconName; size: 22; color: row.on ? AppTheme.silver : AppTheme.alpha(AppTheme.silverDim, 0.6) }
        Column {
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: row.title; color: row.on ? AppTheme.silver : AppTheme.silverDim; font.pixelSize: 14; font.weight: Font.Medium }
            Text { textFormat: Text.PlainText; text: row.subtitle; color: AppTheme.silverDim; font.pixelSize: 12; width: parent.width; wrapMode: Text.Wrap }
        }
        MdSwitch {
            objectName: row.switchName
            checked: row.on
            Accessible.name: row.title
            Accessible.description: row.subtitle
            onToggled: row.toggled(checked)
        }
    }
    component TimeTile: AbstractButton {
        id: tile
        property string label
        property string time
        Layout.fillWidth: true
        implicitHeight: 64
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: label + " " + time
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 10
            color: AppTheme.surface
            border.color: tile.visualFocus ? AppTheme.silver : AppTheme.settingsLine
            border.width: tile.visualFocus ? 2 : 1
        }
        contentItem: RowLayout {
            Column {
                Layout.leftMargin: 10
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: tile.label; color: AppTheme.silverDim; font.pixelSize: 11 }
                Text { textFormat: Text.PlainText; text: tile.time; color: AppTheme.silver; font.pixelSize: 17; font.bold: true }
            }
            MdIcon { name: "edit"; size: 16; color: AppTheme.silverDim; Layout.rightMargin: 10 }
        }
    }
    ColumnLayout {
        spacing: 8
        SectionTitle { text: "MASTER CONTROLS" }
        Panel {
            SwitchRow {
                switchName: "soundSwitch"
                iconName: "volume_up"; title: "Alert Sounds"; subtitle: "Play chimes when pages arrive"
                on: sections.settings.soundOn
                onToggled: (on) => sections.settings.soundOn = on
            }
            Divider {}
            SwitchRow {
                switchName: "hapticsSwitch"
                iconName: "vibration"; title: "Haptic Feedback"; subtitle: "Vibrate matching the chime rhythm"
                on: sections.settings.hapticsOn
                onToggled: (on) => sections.settings.hapticsOn = on
            }
            Divider {}
            SwitchRow {
                switchName: "voiceSwitch"
                iconName: "record_voice_over"; title: "Voice Announcements"
                subtitle: "Speak alert type & room aloud (e.g. \"Doctor needed — Op 2\")"
                on: sections.settings.voiceOn
                onToggled: (on) => sections.settings.voiceOn = on
            }
        }
    }
    ColumnLayout {
        spacing: 8
        SectionTitle { text: "ALERT VOLUME" }
        Panel {
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                Layout.bottomMargin: 0
                spacing: 8
                MdIcon { name: "volume_mute"; size: 20; color: AppTheme.silverDim }
                MdSlider {
                    id: volumeSlider
                    objectName: "volumeSlider"
                    Layout.fillWidth: true
                    from: 0; to: 1; stepSize: 0.1
                    snapMode: Slider.SnapAlways
                    value: sections.settings.volume
                    Accessible.name: "Alert volume"
                    Accessible.description: sections.settings.volumeText + ", independent of system volume"
                    onMoved: sections.settings.dragVolume(value)
                    onPressedChanged: if (!pressed) sections.settings.releaseVolume()
                    // From the keyboard a step is a release.
                    Keys.onReleased: (event) => {
                        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                                || event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                            sections.settings.releaseVolume()
                    }
                }
                MdIcon { name: "volume_up"; size: 20; color: AppTheme.silverDim }
                Text {
                    objectName: "volumeText"
                    textFormat: Text.PlainText
                    Layout.preferredWidth: 40
                    horizontalAlignment: Text.AlignRight
                    text: sections.settings.volumeText
                    color: AppTheme.silver
                    font.bold: true
                    font.pixelSize: 13
                }
            }
            Text {
                Layout.margins: 12
                Layout.topMargin: 2
                text: "Independent of system volume"
                color: AppTheme.silverDim
                font.pixelSize: 11
            }
        }
    }
    ColumnLayout {
        spacing: 8
        SectionTitle { text: "QUIET HOURS" }
        Panel {
            SwitchRow {
                switchName: "quietSwitch"
                iconName: "do_not_disturb_on"; title: "Quiet Hours"; subtitle: "Silence alerts during set times"
                on: sections.settings.quietOn
                onToggled: (on) => sections.settings.setQuietOn(on)
            }
            Divider { visible: sections.settings.quietOn }
            RowLayout {
                visible: sections.settings.quietOn
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 8
                TimeTile {
                    objectName: "quietStartTile"
                    label: "Silence from"
                    time: sections.settings.startText
                    onClicked: sections.settings.requestTime(false)
                }
                MdIcon { name: "arrow_forward"; size: 18; color: AppTheme.silverDim }
                TimeTile {
                    objectName: "quietEndTile"
                    label: "Until"
                    time: sections.settings.endText
                    onClicked: sections.settings.requestTime(true)
                }
            }
            RowLayout {
                visible: sections.settings.quietOn
                Layout.fillWidth: true
                Layout.margins: 12
                Layout.topMargin: 0
                spacing: 6
                MdIcon { name: "info"; size: 14; color: AppTheme.alpha(AppTheme.warning, 0.8) }
                Text {
                    Layout.fillWidth: true
                    text: "Emergency alerts always play regardless of quiet hours."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.alpha(AppTheme.warning, 0.8)
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
