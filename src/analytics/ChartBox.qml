import QtQuick
import Mendora.Ui

// The rounded box every chart and list of the report sits in. An empty chart leaves a low box with
// its text; a section the summary lacks says it is not available.
Rectangle {
    id: box
    property bool available: true
    property bool empty: false
    property string emptyText
    property real contentHeight: 180
    default property alias content: body.data
    readonly property bool showsContent: available && !empty
    implicitHeight: showsContent ? contentHeight : 64
    radius: 12
    color: AppTheme.card
    border.color: AppTheme.chartBorder
    border.width: 1

    Text {
        objectName: "chartBoxText"
        textFormat: Text.PlainText
        visible: !box.showsContent
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: box.available ? box.emptyText : "Not available"
        color: AppTheme.silverDim
        font.pixelSize: 13
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: body
        visible: box.showsContent
        anchors.fill: parent
        anchors.margins: 12
    }
}
