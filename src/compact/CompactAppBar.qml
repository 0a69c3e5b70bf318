import QtQuick
import QtQuick.Layouts
import Mendora.Ui

// The floating board's title bar: logo and name, the connection dot and the view-mode toggle.
Rectangle {
    id: bar
    objectName: "compactAppBar"
    property bool connected
    property int viewMode // a ViewMode
    signal modeChosen(int mode)

    implicitHeight: 36
    color: AppTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 4
        spacing: 6
        Image {
            source: "image://assets/md_logo.png"
            sourceSize.width: 28; sourceSize.height: 28
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Accessible.ignored: true
        }
        Text {
            text: "Mendora"
            color: AppTheme.silver
            font.pixelSize: 13
            font.bold: true
            font.letterSpacing: 1
            Layout.fillWidth: true
        }
        Rectangle {
            objectName: "compactConnectionDot"
            implicitWidth: 8; implicitHeight: 8
            radius: 4
            color: bar.connected ? AppTheme.liveGreen : AppTheme.danger
            Accessible.role: Accessible.Indicator
            Accessible.name: bar.connected ? "Live" : "Reconnecting…"
        }
        ViewModeToggle {
            viewMode: bar.viewMode
            onChosen: (mode) => bar.modeChosen(mode)
        }
    }
}
