import QtQuick
import Mendora.Ui

// The title bar of a screen pushed over the dashboard: a back arrow, the title, a thin line under it.
Rectangle {
    id: bar
    property string title
    property color titleColor: AppTheme.silver
    property int titleSize: 16
    property bool titleBold: false
    property string subtitle // a small line under the title, when given
    property color lineColor: AppTheme.alpha(AppTheme.silverDim, 0.2)
    // Buttons at the right end of the bar, in order.
    property alias actions: actionRow.data
    signal back()
    implicitHeight: 56
    color: AppTheme.surface

    BarButton {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        tip: "Back"
        iconName: "arrow_back"
        iconColor: bar.titleColor
        onClicked: bar.back()
    }
    Column {
        anchors.left: backButton.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            text: bar.title
            color: bar.titleColor
            font.pixelSize: bar.titleSize
            font.bold: bar.titleBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            textFormat: Text.PlainText
            visible: text !== ""
            text: bar.subtitle
            color: AppTheme.silverDim
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: bar.lineColor
    }
}
