import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// The theme picker: a sheet from the bottom edge with one tile per palette, each previewing its
// own palette whatever palette is current.
Drawer {
    id: sheet
    objectName: "themePicker"
    edge: Qt.BottomEdge
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) } // the same barrier in every palette
    leftPadding: 20
    rightPadding: 20
    topPadding: 16
    bottomPadding: 32

    background: Item {
        clip: true
        Rectangle { // only the two top corners are rounded: the bottom ones sit below the edge
            anchors.fill: parent
            anchors.bottomMargin: -20
            radius: 20
            color: AppTheme.surface
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            spacing: 8
            MdIcon { name: "palette"; size: 18; color: AppTheme.silverDim }
            Text {
                text: "Choose Theme"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: AppTheme.silver
                font.pixelSize: 16
                font.bold: true
            }
        }
        Item { implicitHeight: 16 }
        GridLayout {
            columns: 2
            rowSpacing: 10
            columnSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: ThemeService.palettes
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    readonly property bool current: modelData.id === ThemeService.themeId
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 52
                    radius: 12
                    color: current ? AppTheme.alpha(modelData.silver, 0.15) : modelData.bg
                    border.width: current ? 2 : 1
                    border.color: current ? modelData.silver : AppTheme.alpha(modelData.silverDim, 0.3)
                    activeFocusOnTab: true
                    Behavior on color { ColorAnimation { duration: 180 } }
                    Behavior on border.color { ColorAnimation { duration: 180 } }

                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checked: current
                    Accessible.onPressAction: tile.choose()
                    function choose() {
                        ThemeService.setThemeById(modelData.id)
                        sheet.close()
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 10
                        spacing: 8
                        MdIcon {
                            name: tile.modelData.icon
                            size: 18
                            color: tile.current ? tile.modelData.silver : tile.modelData.silverDim
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: tile.modelData.label
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.bold: tile.current
                            color: tile.current ? tile.modelData.silver : tile.modelData.silverDim
                        }
                        MdIcon {
                            visible: tile.current
                            name: "check_circle"
                            size: 16
                            color: tile.modelData.silver
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -3
                        radius: 15
                        color: "transparent"
                        border.width: 2
                        border.color: AppTheme.silver
                        visible: tile.activeFocus
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tile.choose()
                    }
                    Keys.onSpacePressed: tile.choose()
                    Keys.onReturnPressed: tile.choose()
                    Keys.onEnterPressed: tile.choose()
                }
            }
        }
    }
}
