pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Bridge

// "Configure": the bridge's database connection, its three switches and the operatory map. Nothing
// is sent before "Test Connection" or "Save Settings". The keyboard entering the page lands in "Host".
FocusScope {
    id: tab
    required property BridgeController controller
    readonly property color orange: AppTheme.accentOrange
    readonly property color green: AppTheme.resultGreen
    readonly property color red: AppTheme.errorRed
    readonly property color cyan: AppTheme.accentCyan

    // A switch of the form, its words beside it; the words toggle it too.
    component OptionRow: Item {
        id: option
        property string key
        property string switchName
        property string label
        width: column.width
        height: Math.max(optionLabel.implicitHeight, optionSwitch.implicitHeight)
        Text {
            id: optionLabel
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: optionSwitch.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: option.label
            color: AppTheme.silver
            font.pixelSize: 13
            MouseArea { anchors.fill: parent; onClicked: optionSwitch.toggle() }
        }
        MdSwitch {
            id: optionSwitch
            objectName: option.switchName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            accent: tab.orange
            checked: tab.controller[option.key]
            onToggled: tab.controller[option.key] = checked
            Accessible.name: option.label
        }
    }

    Flickable {
        id: flick
        objectName: "bridgeConfigureList"
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // A control the keyboard reaches is scrolled into view.
        function reveal(item) {
            if (!item || !tab.enabled)
                return
            let up = item
            while (up && up !== column)
                up = up.parent
            if (!up)
                return
            const top = item.mapToItem(column, 0, 0).y + column.y
            if (top - 12 < contentY)
                contentY = Math.max(0, top - 12)
            else if (top + item.height + 12 > contentY + height)
                contentY = Math.min(Math.max(0, contentHeight - height), top + item.height + 12 - height)
        }
        Connections {
            target: tab.Window.window
            function onActiveFocusItemChanged() { flick.reveal(tab.Window.activeFocusItem) }
        }

        Column {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 10

            BridgeHeading { text: "MySQL Connection" }
            BridgeField {
                objectName: "bridgeHostField"
                width: parent.width
                label: "Host"
                hint: "localhost or 192.168.1.x"
                input.focus: true
                value: tab.controller.host
                onEdited: (text) => tab.controller.host = text
            }
            BridgeField {
                objectName: "bridgePortField"
                width: parent.width
                label: "Port"
                hint: "3306"
                digits: true
                value: tab.controller.port
                onEdited: (text) => tab.controller.port = text
            }
            BridgeField {
                objectName: "bridgeDatabaseField"
                width: parent.width
                label: "Database"
                hint: "opendental"
                value: tab.controller.database
                onEdited: (text) => tab.controller.database = text
            }
            BridgeField {
                objectName: "bridgeUserField"
                width: parent.width
                label: "User"
                hint: "root"
                value: tab.controller.user
                onEdited: (text) => tab.controller.user = text
            }
            BridgeField {
                objectName: "bridgePasswordField"
                width: parent.width
                label: "Password"
                hint: "(blank for no password)"
                obscured: !tab.controller.showPassword
                value: tab.controller.password
                onEdited: (text) => tab.controller.password = text
                trailing: BarButton {
                    objectName: "bridgePasswordEye"
                    tip: tab.controller.showPassword ? "Hide password" : "Show password"
                    iconName: tab.controller.showPassword ? "visibility_off" : "visibility"
                    onClicked: tab.controller.showPassword = !tab.controller.showPassword
                }
            }

            OptionRow {
                key: "tls"
                switchName: "bridgeTls"
                label: "Encrypt the link to the database (TLS)"
            }
            Column {
                objectName: "bridgeTlsOptions"
                visible: tab.controller.tls
                width: parent.width
                spacing: 10
                BridgeHeading { text: "Certificate authority" }
                Item {
                    width: parent.width
                    height: Math.max(caSummary.implicitHeight, chooseCa.implicitHeight)
                    Text {
                        id: caSummary
                        objectName: "bridgeTlsCaSummary"
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: caButtons.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.Wrap
                        text: tab.controller.tlsCaSummary
                        color: AppTheme.silver
                        font.pixelSize: 13
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Certificate authority: " + text
                    }
                    Row {
                        id: caButtons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        TextIconButton {
                            id: chooseCa
                            objectName: "bridgeTlsChooseCa"
                            text: "Choose…"
                            iconName: "folder_open"
                            color: tab.cyan
                            onClicked: tab.controller.chooseTlsCa()
                        }
                        TextIconButton {
                            objectName: "bridgeTlsClearCa"
                            visible: tab.controller.hasTlsCa
                            text: "Clear"
                            iconName: "close"
                            color: tab.red
                            onClicked: tab.controller.clearTlsCa()
                        }
                    }
                }
                OptionRow {
                    key: "tlsVerifyHost"
                    switchName: "bridgeTlsVerifyHost"
                    label: "Check that the certificate names this host"
                }
            }

            Item { width: 1; height: 8 }
            BridgeHeading { text: "Bridge Options" }
            Repeater {
                model: [
                    { key: "showProvider", name: "bridgeShowProvider", label: "Show provider abbreviation on room card" },
                    { key: "autoAlertOnSeated", name: "bridgeAutoAlert",
                      label: "Auto-alert \"Patient Seated\" when status changes to InChair" },
                    { key: "autoClearOnComplete", name: "bridgeAutoClear",
                      label: "Auto-clear room note when appointment is Complete" }
                ]
                delegate: OptionRow {
                    required property var modelData
                    key: modelData.key
                    switchName: modelData.name
                    label: modelData.label
                }
            }

            Item { width: 1; height: 8 }
            BridgeHeading { text: "Operatory Map" }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Map OpenDental OperatoryNum → Mendora room name.\nFind OperatoryNum in OpenDental: Setup → Operatories."
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.silverDim
                font.pixelSize: 12
            }
            Repeater {
                objectName: "bridgeOperatoryRows"
                model: tab.controller.operatoryRows
                delegate: Item {
                    id: row
                    required property int index
                    required property string number
                    required property string room
                    required property var model
                    objectName: "operatoryRow" + index
                    width: column.width
                    height: 44
                    BridgeTextBox {
                        id: numberBox
                        objectName: "operatoryNumber"
                        width: 90
                        height: parent.height
                        hint: "Op #"
                        digits: true
                        accessibleName: "Operatory number, row " + (row.index + 1)
                        value: row.number
                        onEdited: (text) => row.model.number = text
                    }
                    MdIcon {
                        id: arrow
                        anchors.left: numberBox.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_forward"
                        size: 18
                        color: AppTheme.silverDim
                    }
                    BridgeTextBox {
                        objectName: "operatoryRoom"
                        anchors.left: arrow.right
                        anchors.leftMargin: 8
                        anchors.right: removeButton.left
                        anchors.rightMargin: 4
                        height: parent.height
                        hint: "Room name (e.g. Op 1)"
                        accessibleName: "Room name, row " + (row.index + 1)
                        value: row.room
                        onEdited: (text) => row.model.room = text
                    }
                    BarButton {
                        id: removeButton
                        objectName: "operatoryRemove"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        tip: "Remove"
                        Accessible.name: "Remove row " + (row.index + 1) // which one, for a screen reader
                        iconName: "remove_circle"
                        iconColor: tab.red
                        onClicked: tab.controller.removeOperatory(row.index)
                    }
                }
            }
            TextIconButton {
                objectName: "addOperatoryButton"
                text: "Add operatory"
                iconName: "add"
                color: tab.cyan
                onClicked: tab.controller.addOperatory()
            }

            // What the last test said.
            Rectangle {
                objectName: "bridgeTestResult"
                readonly property color tint: tab.controller.testOk ? tab.green : tab.red
                visible: tab.controller.testMessage !== ""
                width: parent.width
                height: resultText.implicitHeight + 24
                radius: 10
                color: AppTheme.alpha(tint, 0.1)
                border.width: 1
                border.color: AppTheme.alpha(tint, 0.4)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: resultText.text
                MdIcon {
                    id: resultIcon
                    x: 12
                    y: 12
                    name: tab.controller.testOk ? "check_circle" : "error"
                    size: 20
                    color: parent.tint
                }
                Text {
                    id: resultText
                    textFormat: Text.PlainText
                    anchors.left: resultIcon.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    y: 12
                    wrapMode: Text.Wrap
                    text: tab.controller.testMessage
                    color: parent.tint
                    font.pixelSize: 13
                }
            }

            Item { width: 1; height: 4 }
            Row {
                width: parent.width
                spacing: 12
                MdButton {
                    objectName: "bridgeTestButton"
                    width: (parent.width - 12) / 2
                    text: "Test Connection"
                    busyText: "Testing…"
                    iconName: "network_check"
                    outlined: true
                    accent: tab.cyan
                    busy: tab.controller.testing
                    enabled: !tab.controller.testing
                    onClicked: tab.controller.testConnection()
                }
                MdButton {
                    objectName: "bridgeSaveButton"
                    width: (parent.width - 12) / 2
                    text: "Save Settings"
                    busyText: "Saving…"
                    iconName: "save"
                    accent: enabled ? tab.orange : "transparent"
                    fill: enabled ? tab.orange : AppTheme.alpha(AppTheme.silverDim, 0.2)
                    contentColor: AppTheme.onAccent
                    busy: tab.controller.saving
                    enabled: !tab.controller.saving
                    onClicked: tab.controller.save()
                }
            }
        }
    }
}
