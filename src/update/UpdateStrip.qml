import QtQuick
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Update

// The paging server's update offer: what it is, the warning to update the server first, "Later"
// and "Update App".
Rectangle {
    id: strip
    objectName: "updateStrip"
    property UpdateController controller

    visible: controller !== null && controller.hasOffer
    implicitHeight: visible ? row.implicitHeight + 12 : 0
    color: AppTheme.updateStrip

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 0
        MdIcon { name: "system_update"; size: 16; color: AppTheme.onAccent; Layout.alignment: Qt.AlignVCenter }
        Item { implicitWidth: 8 }
        ColumnLayout {
            objectName: "updateStripMessage"
            spacing: 2
            Layout.fillWidth: true
            // What a screen reader reads (and announces politely as it appears): the offer and its warning.
            Accessible.role: Accessible.Notification
            Accessible.name: (strip.controller ? strip.controller.offerTitle : "") + ". " + warning.text.replace("\u26A0", "").trim()
            Text {
                objectName: "updateStripTitle"
                textFormat: Text.PlainText
                text: strip.controller ? strip.controller.offerTitle : ""
                color: AppTheme.onAccent
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                id: warning
                objectName: "updateStripWarning"
                textFormat: Text.PlainText
                text: "\u26A0  Update the Server first, then update this app."
                color: AppTheme.updateWarning
                font.pixelSize: 11
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        StripButton {
            objectName: "updateStripLater"
            text: "Later"
            textColor: AppTheme.alpha(AppTheme.onAccent, 0.7)
            onClicked: strip.controller.clearOffer()
        }
        Item { implicitWidth: 4 }
        StripButton {
            objectName: "updateAppButton"
            text: "Update App"
            iconName: "download"
            fill: AppTheme.actionBlue
            bold: true
            onClicked: strip.controller.updateApp()
        }
    }
}
