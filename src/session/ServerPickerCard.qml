pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Session

// The card of "Choose a server": every server Auto-Discover heard, one to pick, or Cancel. Built
// only while the choice is open.
Rectangle {
    id: card
    required property ServerConfigController serverConfig
    // The scrim the card is centred on: its width bounds the card's, and it takes the keyboard when
    // no server could be listed.
    required property Item scrim

    width: Math.min(460, card.scrim.width - 40)
    height: pickerColumn.implicitHeight + 40
    radius: 12
    color: AppTheme.surface
    Timer { // the first server takes the keyboard once the list is built
        running: true
        interval: 0
        onTriggered: {
            const first = choices.itemAt(0)
            if (first)
                first.forceActiveFocus()
            else
                card.scrim.forceActiveFocus()
        }
    }
    Column {
        id: pickerColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 12
        Text {
            text: "Choose a server"
            color: AppTheme.silver
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "serverPickerNote"
            width: parent.width
            textFormat: Text.PlainText
            text: card.serverConfig.choiceNote
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.silverDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Rectangle {
            objectName: "serverPickerWarning"
            visible: card.serverConfig.choiceWarning !== ""
            width: parent.width
            implicitHeight: warningRow.implicitHeight + 20
            radius: 8
            color: AppTheme.alpha(AppTheme.warning, 0.15)
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.warning, 0.5)
            Accessible.role: Accessible.AlertMessage
            Accessible.name: card.serverConfig.choiceWarning
            Row {
                id: warningRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                spacing: 8
                MdIcon {
                    id: warningIcon
                    name: "warning_amber"
                    size: 16
                    color: AppTheme.warning
                }
                Text {
                    objectName: "serverPickerWarningText"
                    textFormat: Text.PlainText
                    width: warningRow.width - warningIcon.width - warningRow.spacing
                    text: card.serverConfig.choiceWarning
                    color: AppTheme.warning
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
        Repeater {
            id: choices
            model: card.serverConfig.serverChoices
            // One found server: its name, its address and, when another address claims
            // to be the same server, that mark.
            Rectangle {
                id: choice
                required property var modelData
                required property int index
                objectName: "serverChoice"
                width: pickerColumn.width
                implicitHeight: choiceColumn.implicitHeight + 20
                radius: 12
                color: choiceArea.pressed ? AppTheme.alpha(AppTheme.silver, 0.16)
                                          : (choiceArea.containsMouse ? AppTheme.alpha(AppTheme.silver, 0.08)
                                                                      : "transparent")
                border.width: activeFocus ? 2 : 1
                border.color: modelData.disputed ? AppTheme.warning : AppTheme.silver
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.accessibleName
                Accessible.onPressAction: card.serverConfig.chooseServer(index)
                Keys.onReturnPressed: card.serverConfig.chooseServer(index)
                Keys.onEnterPressed: card.serverConfig.chooseServer(index)
                Keys.onSpacePressed: card.serverConfig.chooseServer(index)
                Keys.onEscapePressed: card.serverConfig.chooseServer(-1)
                MdIcon {
                    id: choiceIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "dns"
                    size: 20
                    color: AppTheme.silver
                }
                Column {
                    id: choiceColumn
                    anchors.left: choiceIcon.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "serverChoiceName"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: choice.modelData.name
                        color: AppTheme.silver
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "serverChoiceAddress"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: choice.modelData.address
                        color: AppTheme.silverDim
                        font.pixelSize: 13
                        elide: Text.ElideMiddle
                    }
                    // What choosing the server trusts: the fingerprint it announced.
                    Text {
                        objectName: "serverChoiceFingerprint"
                        visible: text !== ""
                        width: parent.width
                        topPadding: 4
                        textFormat: Text.PlainText
                        text: choice.modelData.fingerprint
                        color: AppTheme.silverDim
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 12
                    }
                    Row {
                        visible: choice.modelData.disputed
                        spacing: 6
                        MdIcon {
                            name: "warning_amber"
                            size: 14
                            color: AppTheme.warning
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "serverChoiceMark"
                            width: choiceColumn.width - 20
                            textFormat: Text.PlainText
                            text: choice.modelData.mark
                            color: AppTheme.warning
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
                MouseArea {
                    id: choiceArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.serverConfig.chooseServer(choice.index)
                }
            }
        }
        MdButton {
            objectName: "serverPickerCancel"
            width: parent.width
            text: "Cancel"
            accent: AppTheme.silverDim
            outlined: true
            onClicked: card.serverConfig.chooseServer(-1)
            Keys.onEscapePressed: card.serverConfig.chooseServer(-1)
        }
    }
}
