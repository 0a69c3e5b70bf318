import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Mendora.Ui

// A screen's title bar: surface background, silver title and icons, flat, title at the start.
ToolBar {
    id: bar
    property string title
    default property alias actions: trailing.data
    Material.elevation: 0
    background: Rectangle { color: ThemeService.material.appBarBackground }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        Label {
            textFormat: Text.PlainText
            text: bar.title
            color: ThemeService.material.appBarForeground
            font.pixelSize: 20
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Row { id: trailing; spacing: 4 }
    }
}
