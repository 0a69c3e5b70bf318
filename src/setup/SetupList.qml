pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// One kind of the practice's setup as a list: each entry with its colour, icon, name and line (those
// it has), and "Edit" and "Delete"; the add button above.
ColumnLayout {
    id: list
    // The entries ({id, color, ...}), and which of their keys hold the name, the line and the icon.
    property var entries: []
    property string nameKey: "name"
    // What tells the entries apart in the controls' object names: the name, or for devices the id.
    property string objectKey: nameKey
    property string lineKey: ""
    property string iconKey: ""
    property string addText
    // Devices are only released: no add, no edit, "Release" in place of "Delete".
    property bool canAdd: true
    property bool canEdit: true
    // Rooms keep an order on every board: "Move up" and "Move down" on each.
    property bool canMove: false
    property string deleteText: "Delete"
    property string kind // "room", "alertType", "staff" or "device": the start of each control's object name
    // Said while the list is empty (once it has been read).
    property string emptyText
    property bool loading: false
    property bool busy: false
    signal addRequested()
    signal editRequested(var entry)
    signal deleteRequested(var entry)
    signal moveRequested(var entry, int delta)
    function focusAdd() { addButton.forceActiveFocus() }
    spacing: 8

    MdButton {
        id: addButton
        objectName: list.kind + "AddButton"
        visible: list.canAdd
        Layout.alignment: Qt.AlignLeft
        implicitHeight: 40
        text: list.addText
        iconName: "add"
        accent: AppTheme.accentOrange
        fill: AppTheme.accentOrange
        contentColor: AppTheme.onAccent
        enabled: !list.busy
        onClicked: list.addRequested()
    }
    Text {
        objectName: list.kind + "Empty"
        visible: list.emptyText !== "" && !list.loading && list.entries.length === 0
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: list.emptyText
        color: AppTheme.silverDim
        font.pixelSize: 13
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: list.entries
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property string entryName: modelData[list.nameKey]
            readonly property string entryKey: modelData[list.objectKey]
            objectName: list.kind + "Row_" + entryKey
            Layout.fillWidth: true
            implicitHeight: 60
            radius: 10
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.silverDim, 0.2)
            Accessible.role: Accessible.ListItem
            Accessible.name: entryName
            Accessible.description: list.lineKey !== "" ? row.modelData[list.lineKey] : ""
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 8
                spacing: 12
                Rectangle {
                    visible: row.modelData.color !== undefined
                    implicitWidth: 22; implicitHeight: 22; radius: 11
                    color: row.modelData.color ?? AppTheme.surface
                    Accessible.ignored: true
                }
                MdIcon {
                    visible: list.iconKey !== ""
                    name: list.iconKey !== "" ? row.modelData[list.iconKey] : "person"
                    size: 22
                    color: row.modelData.color ?? AppTheme.silverDim
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.entryName
                        color: AppTheme.silver
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: list.lineKey !== "" ? row.modelData[list.lineKey] : ""
                        color: AppTheme.silverDim
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Repeater { // up, then down
                    model: list.canMove ? [-1, 1] : []
                    delegate: MdButton {
                        required property int modelData
                        readonly property string direction: modelData < 0 ? "Up" : "Down"
                        objectName: list.kind + "Move" + direction + "_" + row.entryKey
                        implicitHeight: 36
                        implicitWidth: 40
                        radius: 10
                        iconName: modelData < 0 ? "arrow_upward" : "arrow_downward"
                        Accessible.name: "Move " + row.entryName + " " + direction.toLowerCase()
                        accent: AppTheme.silverDim
                        contentColor: AppTheme.silver
                        outlined: true
                        enabled: !list.busy && (modelData < 0 ? row.index > 0 : row.index < list.entries.length - 1)
                        onClicked: list.moveRequested(row.modelData, modelData)
                    }
                }
                MdButton {
                    objectName: list.kind + "Edit_" + row.entryKey
                    visible: list.canEdit
                    implicitHeight: 36
                    implicitWidth: 96
                    text: "Edit"
                    Accessible.name: "Edit " + row.entryName
                    accent: AppTheme.silverDim
                    contentColor: AppTheme.silver
                    outlined: true
                    enabled: !list.busy
                    onClicked: list.editRequested(row.modelData)
                }
                MdButton {
                    objectName: list.kind + "Delete_" + row.entryKey
                    implicitHeight: 36
                    implicitWidth: 96
                    text: list.deleteText
                    Accessible.name: list.deleteText + " " + row.entryName
                    accent: AppTheme.errorRed
                    contentColor: AppTheme.errorRed
                    outlined: true
                    enabled: !list.busy
                    onClicked: list.deleteRequested(row.modelData)
                }
            }
        }
    }
}
