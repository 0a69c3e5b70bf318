pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui

// "Export Analytics Report": a sheet rising from the bottom with the PDF, the CSV and a copy saved
// where the user chooses. Choosing closes the sheet first; dismissing it exports nothing.
BottomSheet {
    id: sheet
    objectName: "exportSheet"
    signal pdfChosen()
    signal csvChosen()
    signal saveCopyChosen()

    readonly property real wanted: column.implicitHeight + 24 + 16
    minFraction: parent ? Math.min(0.9, wanted / parent.height) : 0.5
    maxFraction: minFraction
    startFraction: minFraction
    dragToClose: true

    component Entry: ItemDelegate {
        id: entry
        property string iconName
        property color iconColor
        property string title
        property string line
        width: parent ? parent.width : 0
        height: 64
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: line
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            color: entry.down ? AppTheme.alpha(AppTheme.silver, 0.12)
                 : entry.hovered || entry.visualFocus ? AppTheme.alpha(AppTheme.silver, 0.06) : "transparent"
        }
        contentItem: Row {
            spacing: 16
            leftPadding: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 10
                color: AppTheme.alpha(entry.iconColor, 0.15)
                MdIcon { anchors.centerIn: parent; name: entry.iconName; size: 22; color: entry.iconColor }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text { textFormat: Text.PlainText; text: entry.title; color: AppTheme.silver; font.pixelSize: 15; font.bold: true }
                Text { textFormat: Text.PlainText; text: entry.line; color: AppTheme.silverDim; font.pixelSize: 12 }
            }
        }
    }

    onOpened: pdfEntry.forceActiveFocus()

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 4
        Text {
            text: "Export Analytics Report"
            color: AppTheme.silver
            font.pixelSize: 17
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            text: "Choose format to save or share"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.silverDim
            font.pixelSize: 12
            bottomPadding: 8
        }
        Entry {
            id: pdfEntry
            objectName: "exportPdfEntry"
            iconName: "picture_as_pdf"
            iconColor: AppTheme.exportPdf
            title: "Export as PDF"
            line: "Full formatted report with all data"
            KeyNavigation.down: csvEntry
            onClicked: { sheet.close(); sheet.pdfChosen() }
        }
        Entry {
            id: csvEntry
            objectName: "exportCsvEntry"
            iconName: "table_chart"
            iconColor: AppTheme.exportCsv
            title: "Export as CSV"
            line: "Raw data for Excel / Google Sheets"
            KeyNavigation.down: copyEntry
            KeyNavigation.up: pdfEntry
            onClicked: { sheet.close(); sheet.csvChosen() }
        }
        Entry {
            id: copyEntry
            objectName: "saveCopyEntry"
            iconName: "save_alt"
            iconColor: AppTheme.info
            title: "Save a copy…"
            line: "Keep the PDF or the CSV in a folder you choose"
            KeyNavigation.up: csvEntry
            onClicked: { sheet.close(); sheet.saveCopyChosen() }
        }
    }
}
