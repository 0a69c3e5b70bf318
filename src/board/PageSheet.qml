pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// Page a room: one button per alert type, and a tap sends at once. Speed matters more than a
// second look here, so there is no confirmation.
Drawer {
    id: sheet
    objectName: "pageSheet"
    property var alertTypes: []
    property var room: ({ roomId: -1, name: "", cardColor: "transparent" })
    signal pageRequested(int roomId, int typeId)

    function openFor(r) {
        if (!alertTypes || alertTypes.length === 0)
            return
        room = r
        open()
    }

    edge: Qt.BottomEdge
    parent: Overlay.overlay
    width: parent ? parent.width : 400
    modal: true
    focus: true // Escape closes only while the sheet holds the focus
    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.54) } // the same barrier in every palette
    leftPadding: 20
    rightPadding: 20
    topPadding: 20
    bottomPadding: 12
    // Keyboard focus starts over on each opening, so Tab always leads to the first choice.
    onAboutToShow: contentItem.forceActiveFocus()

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
            spacing: 10
            Rectangle { implicitWidth: 4; implicitHeight: 28; radius: 2; color: sheet.room.cardColor }
            Text {
                objectName: "pageSheetTitle"
                textFormat: Text.PlainText
                text: "Page from " + sheet.room.name
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: AppTheme.silver
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Item { implicitHeight: 6 }
        Text {
            text: "Select request type — tap once to send"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.silverDim
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { implicitHeight: 16 }
        Flow {
            spacing: 10
            Layout.fillWidth: true
            Repeater {
                model: sheet.alertTypes
                delegate: AbstractButton {
                    id: typeButton
                    required property var modelData
                    readonly property color tone: modelData.color
                    objectName: "pageTypeButton"
                    text: modelData.label
                    focusPolicy: Qt.TabFocus
                    leftPadding: 16
                    rightPadding: 18
                    topPadding: 12
                    bottomPadding: 12
                    Accessible.name: "Page " + modelData.label
                    contentItem: Row {
                        spacing: 8
                        MdIcon { name: "campaign"; size: 18; color: typeButton.tone; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            textFormat: Text.PlainText
                            text: typeButton.text
                            color: typeButton.tone
                            font.pixelSize: 14
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: AppTheme.alpha(typeButton.tone, typeButton.pressed ? 0.28 : (typeButton.hovered ? 0.2 : 0.15))
                        border.width: typeButton.visualFocus ? 2.5 : 1.5
                        border.color: AppTheme.alpha(typeButton.tone, typeButton.visualFocus ? 1 : 0.6)
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        sheet.close()
                        sheet.pageRequested(sheet.room.roomId, modelData.id)
                    }
                }
            }
        }
        Item { implicitHeight: 12 }
        Button {
            objectName: "pageSheetCancel"
            flat: true
            Layout.fillWidth: true
            contentItem: Text {
                text: "Cancel"
                color: AppTheme.silverDim
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
            }
            Accessible.name: "Cancel"
            onClicked: sheet.close()
        }
    }
}
