pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Mendora.Ui

// One appointment of today's schedule: its status icon, who and where, and when.
Rectangle {
    id: card
    required property string patientName
    required property string roomName
    required property string provider
    required property string procedure
    required property string time
    required property string status
    required property string look // "seated", "done" or "waiting"
    required property string summary
    readonly property color lookColor: look === "seated" ? AppTheme.seatedGreen : (look === "done" ? AppTheme.silverDim : AppTheme.silver)

    height: Math.max(middle.implicitHeight, right.implicitHeight) + 24
    radius: 10
    color: AppTheme.card
    border.width: look === "seated" ? 1 : 0
    border.color: AppTheme.alpha(lookColor, 0.4)
    Accessible.role: Accessible.ListItem
    Accessible.name: summary
    // What the card shows beside the summary: the provider and the procedure.
    Accessible.description: provider !== "" && procedure !== "" ? provider + ", " + procedure : provider + procedure

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        MdIcon {
            objectName: "appointmentIcon"
            name: card.look === "seated" ? "event_seat" : (card.look === "done" ? "check_circle" : "schedule")
            size: 24
            color: card.lookColor
        }
        ColumnLayout {
            id: middle
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.patientName
                color: AppTheme.brightText
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    text: card.roomName
                    color: AppTheme.accentOrange
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Text {
                    textFormat: Text.PlainText
                    visible: card.provider !== ""
                    text: "  |  " + card.provider
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                }
                Text {
                    textFormat: Text.PlainText
                    visible: card.procedure !== ""
                    Layout.fillWidth: true
                    text: "  |  " + card.procedure
                    color: AppTheme.silverDim
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
                Item { Layout.fillWidth: card.procedure === "" }
            }
        }
        ColumnLayout {
            id: right
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignRight
                text: card.time
                color: AppTheme.silver
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignRight
                text: card.status
                color: card.lookColor
                font.pixelSize: 11
            }
        }
    }
}
