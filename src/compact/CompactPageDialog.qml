pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// Page a room from the compact views: one button per alert type; a tap closes the dialog and sends.
DialogFrame {
    id: dialog
    objectName: "compactPageDialog"
    property var alertTypes: []
    property var room: ({ roomId: -1, name: "", cardColor: "transparent" })
    signal pageRequested(int roomId, int typeId)

    function openFor(r) {
        if (!alertTypes || alertTypes.length === 0)
            return
        room = r
        open()
    }

    preferredWidth: 300
    padding: 16
    background: Rectangle { color: AppTheme.surface; radius: 14 }
    onAboutToShow: contentItem.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            spacing: 8
            Layout.bottomMargin: 6
            Rectangle { implicitWidth: 4; implicitHeight: 22; radius: 2; color: dialog.room.cardColor }
            Text {
                textFormat: Text.PlainText
                text: dialog.room.name
                color: AppTheme.silver
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ToolButton {
                objectName: "compactPageClose"
                Accessible.name: "Close"
                contentItem: MdIcon { name: "close"; size: 18; color: AppTheme.silverDim }
                onClicked: dialog.close()
            }
        }
        Repeater {
            model: dialog.alertTypes
            delegate: AbstractButton {
                id: typeButton
                required property var modelData
                objectName: "compactPageButton"
                Layout.fillWidth: true
                implicitHeight: 40
                text: modelData.label
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                Accessible.onPressAction: typeButton.clicked()
                Keys.onReturnPressed: typeButton.clicked()
                Keys.onEnterPressed: typeButton.clicked()
                onClicked: {
                    const roomId = dialog.room.roomId
                    dialog.close()
                    dialog.pageRequested(roomId, modelData.id)
                }
                background: Rectangle {
                    radius: 8
                    color: AppTheme.alpha(typeButton.modelData.color, typeButton.down ? 0.3 : 0.15)
                    border.width: typeButton.visualFocus ? 2 : 1.2
                    border.color: typeButton.visualFocus ? AppTheme.silver : AppTheme.alpha(typeButton.modelData.color, 0.5)
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        MdIcon { name: "campaign"; size: 15; color: typeButton.modelData.color; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            textFormat: Text.PlainText
                            text: typeButton.text
                            color: typeButton.modelData.color
                            font.pixelSize: 13
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
