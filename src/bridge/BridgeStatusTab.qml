pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Bridge

// "Status & Schedule": the bridge's connection as the server reports it, today's schedule while the
// database is connected, and what to do when it is not.
FocusScope {
    id: tab
    required property BridgeController controller
    readonly property color orange: AppTheme.accentOrange
    readonly property color green: AppTheme.resultGreen
    readonly property color red: AppTheme.errorRed
    readonly property color cyan: AppTheme.accentCyan
    readonly property color stateColor: controller.connection === "connected" ? green
                                        : (controller.connection === "failed" ? red : AppTheme.silverDim)

    Spinner {
        objectName: "bridgeStatusSpinner"
        visible: tab.controller.loading
        running: visible
        anchors.centerIn: parent
        width: 28
        height: 28
        lineWidth: 2
        color: tab.orange
    }

    Flickable {
        id: flick
        objectName: "bridgeStatusList"
        visible: !tab.controller.loading
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 12

            BridgeHeading { text: "Bridge Status" }

            InfoBox {
                objectName: "bridgeNoStatus"
                visible: !tab.controller.hasStatus
                width: parent.width
                text: tab.controller.connectionText
            }

            // The connection card.
            Rectangle {
                objectName: "bridgeConnectionCard"
                visible: tab.controller.hasStatus
                width: parent.width
                height: cardColumn.height + 32
                radius: 12
                color: AppTheme.card
                border.width: 1
                border.color: AppTheme.alpha(tab.stateColor, tab.controller.connection === "connected" ? 0.5
                                             : (tab.controller.connection === "failed" ? 0.4 : 0.3))
                Accessible.role: Accessible.Grouping
                Accessible.name: tab.controller.connectionText

                Column {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Row {
                        spacing: 10
                        Rectangle {
                            width: 10
                            height: 10
                            radius: 5
                            color: tab.stateColor
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "bridgeConnectionText"
                            textFormat: Text.PlainText
                            text: tab.controller.connectionText
                            color: tab.stateColor
                            font.pixelSize: 15
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Repeater {
                        model: tab.controller.detailLines
                        delegate: Item {
                            id: line
                            required property var modelData
                            objectName: "bridgeDetailLine"
                            width: cardColumn.width
                            height: valueText.implicitHeight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: line.modelData.key + ": " + line.modelData.value
                            Text {
                                textFormat: Text.PlainText
                                text: line.modelData.key
                                color: AppTheme.silverDim
                                font.pixelSize: 12
                            }
                            Text {
                                id: valueText
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                width: Math.min(implicitWidth, parent.width * 0.6)
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideMiddle
                                text: line.modelData.value
                                color: AppTheme.silver
                                font.pixelSize: 12
                            }
                        }
                    }
                    Text {
                        objectName: "bridgeConnectionError"
                        textFormat: Text.PlainText
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: tab.controller.connectionError
                        color: tab.red
                        font.pixelSize: 12
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            // Today's schedule, while the database is connected.
            Item {
                visible: tab.controller.dbConnected
                width: parent.width
                height: Math.max(scheduleHeading.implicitHeight, todayRefresh.implicitHeight)
                BridgeHeading {
                    id: scheduleHeading
                    objectName: "bridgeScheduleHeading"
                    anchors.left: parent.left
                    anchors.right: todayRefresh.left
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: tab.controller.scheduleHeading
                }
                TextIconButton {
                    id: todayRefresh
                    objectName: "bridgeTodayRefresh"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Refresh"
                    iconName: "refresh"
                    color: tab.cyan
                    onClicked: tab.controller.refreshToday()
                }
            }
            Spinner {
                objectName: "bridgeTodaySpinner"
                visible: tab.controller.dbConnected && tab.controller.loadingToday
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: 24
                lineWidth: 2
                color: tab.orange
            }
            Column {
                objectName: "bridgeSchedule"
                visible: tab.controller.dbConnected && !tab.controller.loadingToday && tab.controller.appointmentCount > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: tab.controller.appointments
                    delegate: AppointmentCard { width: column.width }
                }
            }
            InfoBox {
                objectName: "bridgeNoAppointments"
                visible: tab.controller.dbConnected && !tab.controller.loadingToday && tab.controller.appointmentCount === 0
                width: parent.width
                text: "No appointments found for today. The bridge may still be starting."
            }

            // A configured bridge that cannot reach its database.
            BridgeHeading {
                visible: tab.controller.configured && !tab.controller.dbConnected
                text: "Database Connection"
            }
            InfoBox {
                objectName: "bridgeFailureBox"
                visible: tab.controller.configured && !tab.controller.dbConnected
                width: parent.width
                tint: tab.red
                text: tab.controller.failureText
            }
            MdButton {
                objectName: "openConfigureButton"
                visible: tab.controller.configured && !tab.controller.dbConnected
                width: parent.width
                text: "Open Configure Tab"
                iconName: "settings"
                accent: tab.orange
                fill: tab.orange
                contentColor: AppTheme.onAccent
                onClicked: tab.controller.selectedTab = 1
            }

            InfoBox {
                objectName: "bridgeExplanation"
                visible: !tab.controller.configured
                width: parent.width
                tint: AppTheme.infoBlue
                text: "The OpenDental bridge polls your MySQL database every 5 seconds and keeps room cards updated "
                      + "with patient names and appointment types.\n\nTap the Configure tab to enter your database credentials."
            }

            // The bridge process, always.
            Rectangle {
                objectName: "bridgeProcessCard"
                width: parent.width
                height: processColumn.height + 32
                radius: 12
                color: AppTheme.card
                border.width: 1
                border.color: AppTheme.alpha(tab.cyan, 0.25)
                Accessible.role: Accessible.StaticText
                Accessible.name: processTitle.text + ". " + processBody.text
                Column {
                    id: processColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    Row {
                        spacing: 8
                        MdIcon { name: "info"; size: 18; color: tab.cyan; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            id: processTitle
                            text: "About the pms_bridge.py process"
                            color: tab.cyan
                            font.pixelSize: 14
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Text {
                        id: processBody
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: AppTheme.silverDim
                        font.pixelSize: 12
                        lineHeight: 1.6
                        text: "The Mendora OpenDental Bridge runs as a background Windows service (pms_bridge.py) on your "
                              + "server PC. It polls MySQL every 5 s and calls the Mendora API to update room cards "
                              + "automatically.\n\nStart it with:\n  python pms_bridge.py\n\nOr install as a Windows service:\n"
                              + "  nssm install MDBridge python \"C:\\\\path\\\\to\\\\pms_bridge.py\""
                    }
                }
            }
        }
    }
}
