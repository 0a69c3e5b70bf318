pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// Broadcast to ALL Rooms: one tile per alert type.
DialogFrame {
    id: dialog
    objectName: "broadcastDialog"
    property var alertTypes: []
    property string prompt
    signal chosen(int typeId)
    focus: true // Escape closes and Tab walks the tiles while the dialog holds the focus
    header: Row {
        padding: 20
        bottomPadding: 0
        spacing: 8
        MdIcon { name: "campaign"; size: 22; color: AppTheme.danger; anchors.verticalCenter: parent.verticalCenter }
        Label { text: "Broadcast to ALL Rooms"; color: AppTheme.silver; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
    }
    contentItem: ColumnLayout {
        spacing: 8
        Label {
            textFormat: Text.PlainText
            text: dialog.prompt
            color: AppTheme.silverDim
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.bottomMargin: 6
        }
        Repeater {
            model: dialog.alertTypes
            delegate: AbstractButton {
                id: tile
                required property var modelData
                objectName: "broadcastTile"
                Layout.fillWidth: true
                implicitHeight: 44
                text: modelData.label
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(tile.modelData.color.r, tile.modelData.color.g, tile.modelData.color.b,
                                   tile.down ? 0.24 : 0.12)
                    border.color: Qt.rgba(tile.modelData.color.r, tile.modelData.color.g, tile.modelData.color.b, 0.5)
                    border.width: tile.visualFocus ? 2 : 1
                }
                contentItem: Item {
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        spacing: 8
                        MdIcon { name: "campaign"; size: 16; color: tile.modelData.color; anchors.verticalCenter: parent.verticalCenter }
                        Text { textFormat: Text.PlainText; text: tile.text; color: tile.modelData.color; font.pixelSize: 13; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    dialog.close()
                    dialog.chosen(modelData.id)
                }
            }
        }
    }
    // The button roles below carry "qmllint disable": qmllint 6.4 cannot see DialogButtonBox's role enum.
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "broadcastCancel"
            flat: true
            text: "Cancel"
            // A button box's buttons reach a screen reader only through their own Accessible.
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable
            contentItem: Text { text: "Cancel"; color: AppTheme.silverDim; font.pixelSize: 14 }
        }
    }
}
