import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board
import Mendora.Compact

// The dashboard's title bar: logo, name, version and room on the left; the active-page badge, the
// connection indicator and the buttons to every other screen on the right.
Rectangle {
    id: bar
    property DashboardController dashboard
    signal broadcastRequested()
    signal switchServerRequested()
    signal alertHistoryRequested()
    signal voicePageRequested()
    signal profileRequested()
    signal practiceSetupRequested()
    signal pageHistoryRequested()
    signal openDentalRequested()
    signal analyticsRequested()
    signal chatRequested()
    signal helpRequested()
    signal soundSettingsRequested()

    implicitHeight: 56
    color: AppTheme.surface
    Rectangle { // the bottom edge
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.alpha(AppTheme.silverDim, 0.15)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        spacing: 0

        Image {
            source: "image://assets/md_logo.png"
            sourceSize.width: 32; sourceSize.height: 32
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Accessible.ignored: true
        }
        Item { implicitWidth: 8 }
        Text {
            text: "Mendora"
            color: AppTheme.silver
            font.pixelSize: 17
            font.bold: true
            font.letterSpacing: 1.2
        }
        Item { implicitWidth: 8 }
        Text {
            textFormat: Text.PlainText
            text: bar.dashboard ? bar.dashboard.version : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: "Version " + text
            color: AppTheme.silverDim
            font.pixelSize: 9
            font.letterSpacing: 0.5
        }
        Item { implicitWidth: 10; visible: roomChip.visible }
        Rectangle {
            id: roomChip
            objectName: "roomChip"
            visible: bar.dashboard.roomName !== ""
            Accessible.role: Accessible.StaticText
            Accessible.name: "This PC stands in " + bar.dashboard.roomName
            radius: 20
            color: AppTheme.alpha(AppTheme.accentOrange, 0.15)
            border.color: AppTheme.alpha(AppTheme.accentOrange, 0.5)
            implicitWidth: chipRow.implicitWidth + 20
            implicitHeight: chipRow.implicitHeight + 8
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 5
                MdIcon { name: "meeting_room"; size: 13; color: AppTheme.accentOrange; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: bar.dashboard.roomName
                    color: AppTheme.silver
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        Item { Layout.fillWidth: true }

        Rectangle {
            objectName: "activeBadge"
            visible: bar.dashboard.activeCount > 0
            radius: 20
            color: AppTheme.danger
            implicitWidth: badgeText.implicitWidth + 16
            implicitHeight: badgeText.implicitHeight + 6
            Text {
                id: badgeText
                objectName: "activeBadgeText"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.centerIn: parent
                text: bar.dashboard.summary.activeText
                color: AppTheme.onAccent
                font.pixelSize: 11
                font.bold: true
            }
        }
        Item { implicitWidth: 12 }
        ViewModeToggle {
            viewMode: bar.dashboard.viewMode
            onChosen: (mode) => bar.dashboard.setViewMode(mode)
        }
        Item { implicitWidth: 12 }

        Row { // the connection indicator
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: connectionLabel.text
            Item {
                width: 8; height: 8
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { // soft glow while live
                    anchors.centerIn: parent
                    width: 14; height: 14; radius: 7
                    color: AppTheme.alpha(AppTheme.liveGreen, 0.35)
                    opacity: bar.dashboard.connected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                }
                Rectangle {
                    objectName: "connectionDot"
                    anchors.fill: parent
                    radius: 4
                    color: bar.dashboard.connected ? AppTheme.liveGreen : AppTheme.danger
                    Behavior on color { ColorAnimation { duration: 400 } }
                }
            }
            Text {
                id: connectionLabel
                objectName: "connectionLabel"
                // A refused certificate or an HTTPS-only server is not tried again: the notice says why.
                text: bar.dashboard.connected ? "Live"
                                              : bar.dashboard.linkNotice !== "" ? "Not connected" : "Reconnecting…"
                color: bar.dashboard.connected ? AppTheme.liveGreen : AppTheme.danger
                font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
                Behavior on color { ColorAnimation { duration: 400 } }
            }
        }
        Item { implicitWidth: 8 }

        BarButton { objectName: "soundSettingsButton"; tip: "Sound & Notifications"; iconName: "tune"; onClicked: bar.soundSettingsRequested() }
        BarButton { objectName: "staffChatButton"; tip: "Staff Chat"; iconName: "chat_bubble"; iconColor: AppTheme.chatHighlight; onClicked: bar.chatRequested() }
        BarButton { objectName: "pageHistoryButton"; tip: "Page History"; iconName: "history"; onClicked: bar.pageHistoryRequested() }
        BarButton { objectName: "switchServerButton"; tip: "Switch Server"; iconName: "swap_horiz"; onClicked: bar.switchServerRequested() }
        BarButton { objectName: "profileButton"; tip: "My Profile"; iconName: "person"; onClicked: bar.profileRequested() }
        BarButton {
            objectName: "practiceSetupButton"
            visible: bar.dashboard.isAdmin
            tip: "Practice Setup"
            iconName: "settings_applications"
            onClicked: bar.practiceSetupRequested()
        }
        BarButton { objectName: "openDentalButton"; tip: "OpenDental Bridge"; iconName: "medical_services"; onClicked: bar.openDentalRequested() }
        BarButton { objectName: "analyticsButton"; tip: "Analytics & Insights"; iconName: "bar_chart"; onClicked: bar.analyticsRequested() }
        BarButton { objectName: "voicePageButton"; tip: "Voice Page"; iconName: "mic"; onClicked: bar.voicePageRequested() }
        BarButton {
            objectName: "broadcastButton"
            tip: "Broadcast to ALL Rooms"
            iconName: "campaign"
            iconColor: AppTheme.danger
            onClicked: bar.broadcastRequested()
        }
        BarButton { objectName: "alertHistoryButton"; tip: "Alert History"; iconName: "history"; onClicked: bar.alertHistoryRequested() }
        BarButton { tip: "Switch Server"; iconName: "settings"; onClicked: bar.switchServerRequested() }
        ThemeToggleButton { Layout.leftMargin: 4; Layout.rightMargin: 4 }
        BarButton { objectName: "helpButton"; tip: "Help / User Guide"; iconName: "help_outline"; onClicked: bar.helpRequested() }
        Item { implicitWidth: 4 }
    }
}
