import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Alerts

// The alert log in full: every page with its time and whether it was acknowledged.
BottomSheet {
    id: sheet
    objectName: "historySheet"
    property AlertLogModel log
    minFraction: 0.3
    maxFraction: 0.92
    startFraction: 0.6
    cornerRadius: 20

    Text {
        id: header
        x: 16
        text: "Alert History"
        color: AppTheme.silver
        font.pixelSize: 18
        font.bold: true
        font.letterSpacing: 1
    }
    Text {
        objectName: "historySheetEmpty"
        visible: !sheet.log || sheet.log.count === 0
        anchors.centerIn: parent
        text: "No alerts yet."
        color: AppTheme.silverDim
        font.pixelSize: 13
    }
    ListView {
        objectName: "historySheetList"
        anchors.fill: parent
        anchors.topMargin: header.height + 12
        clip: true
        model: sheet.log
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: entry
            required property string title
            required property color color
            required property string timestamp
            required property bool acknowledged
            required property bool replaced
            width: ListView.view.width
            height: 60
            Accessible.role: Accessible.ListItem
            Accessible.name: title + ", " + timestamp + (replaced ? "" : acknowledged ? ", acknowledged" : ", pending")
            Rectangle {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 20
                color: AppTheme.alpha(entry.color, 0.8)
                MdIcon { anchors.centerIn: parent; name: "notifications_active"; size: 20; color: AppTheme.onAccent }
            }
            Column {
                x: 70
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 120
                spacing: 3
                Text { textFormat: Text.PlainText; text: entry.title; color: AppTheme.silver; font.pixelSize: 14; elide: Text.ElideRight; width: parent.width }
                Text { textFormat: Text.PlainText; text: entry.timestamp; color: AppTheme.silverDim; font.pixelSize: 12 }
            }
            MdIcon {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: entry.replaced ? "swap_horiz" : entry.acknowledged ? "check_circle" : "schedule"
                size: 22
                color: entry.replaced ? AppTheme.silverDim : entry.acknowledged ? AppTheme.acknowledgedGreen : AppTheme.warning
            }
        }
    }
}
