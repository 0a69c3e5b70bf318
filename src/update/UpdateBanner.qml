import QtQuick
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Update

// The maker's newer version, across the top of the dashboard: "Later" hides it, "Download" copies
// the download address.
Rectangle {
    id: banner
    objectName: "updateBanner"
    property UpdateController controller

    visible: controller !== null && controller.bannerVisible
    implicitHeight: visible ? row.implicitHeight + 24 : 0
    color: AppTheme.updateBanner
    Accessible.role: Accessible.Grouping
    Accessible.name: controller ? controller.bannerTitle : ""

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 16
        MdIcon { name: "system_update"; size: 28; color: AppTheme.updateGreen; Layout.alignment: Qt.AlignVCenter }
        ColumnLayout {
            objectName: "updateBannerMessage"
            spacing: 2
            Layout.fillWidth: true
            // What a screen reader reads (and announces politely as it appears): the update and what is new.
            Accessible.role: Accessible.Notification
            Accessible.name: banner.controller ? (banner.controller.bannerTitle
                                                   + (banner.controller.bannerNotes !== "" ? ". " + banner.controller.bannerNotes : ""))
                                               : ""
            Text {
                objectName: "updateBannerTitle"
                textFormat: Text.PlainText
                text: banner.controller ? banner.controller.bannerTitle : ""
                color: AppTheme.updateGreen
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "updateBannerNotes"
                textFormat: Text.PlainText
                visible: text.length > 0
                text: banner.controller ? banner.controller.bannerNotes : ""
                color: AppTheme.updateNotes
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        StripButton {
            objectName: "updateBannerLater"
            text: "Later"
            textColor: AppTheme.updateLater
            fontSize: 14
            onClicked: banner.controller.dismissBanner()
        }
        StripButton {
            objectName: "updateBannerDownload"
            text: "Download"
            textColor: AppTheme.updateGreen
            fontSize: 14
            bold: true
            onClicked: banner.controller.copyDownloadLink()
        }
    }
}
