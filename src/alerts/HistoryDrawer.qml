import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Alerts

// The alert log in brief: room, type and age of every page, newest first.
BottomSheet {
    id: drawer
    objectName: "historyDrawer"
    property AlertLogModel log
    minFraction: 0.3
    maxFraction: 0.9
    startFraction: 0.6
    cornerRadius: 16
    onAboutToShow: if (log) log.refreshAges()

    Row {
        id: header
        x: 16
        spacing: 8
        MdIcon { name: "history"; size: 18; color: AppTheme.silver; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: "Alert History"
            color: AppTheme.silver
            font.pixelSize: 15
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "historyDrawerEmpty"
        visible: !drawer.log || drawer.log.count === 0
        anchors.centerIn: parent
        text: "No alerts yet"
        color: AppTheme.silverDim
        font.pixelSize: 13
    }
    ListView {
        objectName: "historyDrawerList"
        anchors.fill: parent
        anchors.topMargin: header.height + 10
        clip: true
        model: drawer.log
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: entry
            required property string title
            required property color color
            required property string age
            width: ListView.view.width
            height: 52
            Accessible.role: Accessible.ListItem
            Accessible.name: title + ", " + age
            Rectangle { x: 16; anchors.verticalCenter: parent.verticalCenter; width: 4; height: 40; radius: 2; color: entry.color }
            Column {
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 80
                spacing: 2
                Text { textFormat: Text.PlainText; text: entry.title; color: AppTheme.silver; font.pixelSize: 13; elide: Text.ElideRight; width: parent.width }
                Text { textFormat: Text.PlainText; text: entry.age; color: AppTheme.silverDim; font.pixelSize: 11 }
            }
            MdIcon {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "notifications"
                size: 20
                color: AppTheme.alpha(entry.color, 0.6)
            }
        }
    }
}
