pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Session

// Adds or edits a room (name, colour, description) or an alert type (label, colour, icon, and when
// it is raised again unanswered).
DialogFrame {
    id: dialog
    objectName: "setupEditDialog"
    property bool forType: false
    property int entryId: -1
    property string chosenColor
    property string chosenIcon
    property var colours: []
    property var icons: []
    // {seconds, label}; the chosen time, and whether the server escalates at all (-1 otherwise).
    property var escalationChoices: []
    property int chosenEscalation: -1
    property string escalationLabel // the type's own time, when it is none of the offered ones
    signal saved(int entryId, string name, string color, string extra, int escalation)
    preferredWidth: 460
    title: (entryId < 0 ? "Add " : "Edit ") + (forType ? "Alert Type" : "Room")

    // Opens on an entry ({id, name or label, color, description or icon}), or empty for a new one.
    function openFor(entry) {
        entryId = entry ? entry.id : -1
        nameField.text = entry ? (forType ? entry.label : entry.name) : ""
        chosenColor = entry ? entry.color : colours[0]
        chosenIcon = entry && forType ? entry.icon : (forType ? icons[0] : "")
        descriptionField.text = entry && !forType ? entry.description : ""
        // A new type escalates after five minutes, as the server would have it.
        chosenEscalation = !forType ? -1 : !entry ? 300 : entry.escalateAfter !== undefined ? entry.escalateAfter : -1
        open()
        nameField.forceActiveFocus()
    }
    function save() {
        if (nameField.text.trim() === "")
            return
        saved(entryId, nameField.text.trim(), chosenColor, forType ? chosenIcon : descriptionField.text.trim(),
              chosenEscalation)
        close()
    }

    header: Label {
        textFormat: Text.PlainText
        text: dialog.title
        color: AppTheme.silver
        font.pixelSize: 18
        font.bold: true
        padding: 20
        bottomPadding: 0
        Accessible.role: Accessible.Heading
    }

    contentItem: ColumnLayout {
        spacing: 10
        Label { text: dialog.forType ? "Label" : "Name"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: nameField
            objectName: "setupNameField"
            Layout.fillWidth: true
            maximumLength: 40
            color: AppTheme.silver
            placeholderText: dialog.forType ? "e.g. Doctor Needed" : "e.g. Op 6"
            Accessible.name: dialog.forType ? "Label" : "Name"
            onAccepted: dialog.save()
        }
        Label { text: "Colour"; color: AppTheme.silverDim; font.pixelSize: 12 }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: dialog.colours
                delegate: AbstractButton {
                    id: swatch
                    required property string modelData
                    objectName: "colour_" + modelData
                    implicitWidth: 30; implicitHeight: 30
                    focusPolicy: Qt.StrongFocus
                    checkable: true
                    checked: dialog.chosenColor.toUpperCase() === modelData
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: "Colour " + modelData
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: dialog.chosenColor = modelData
                    Keys.onReturnPressed: dialog.chosenColor = modelData
                    background: Rectangle {
                        radius: 15
                        color: swatch.modelData
                        border.width: swatch.checked || swatch.visualFocus ? 3 : 0
                        border.color: AppTheme.silver
                    }
                }
            }
        }
        Label { visible: !dialog.forType; text: "Description"; color: AppTheme.silverDim; font.pixelSize: 12 }
        TextField {
            id: descriptionField
            objectName: "setupDescriptionField"
            visible: !dialog.forType
            Layout.fillWidth: true
            maximumLength: 200
            color: AppTheme.silver
            placeholderText: "e.g. Operatory 6"
            Accessible.name: "Description"
            onAccepted: dialog.save()
        }
        Label { visible: dialog.forType; text: "Icon"; color: AppTheme.silverDim; font.pixelSize: 12 }
        Flow {
            visible: dialog.forType
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: dialog.forType ? dialog.icons : []
                delegate: AbstractButton {
                    id: iconChoice
                    required property string modelData
                    objectName: "icon_" + modelData
                    implicitWidth: 38; implicitHeight: 38
                    focusPolicy: Qt.StrongFocus
                    checkable: true
                    checked: dialog.chosenIcon === modelData
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: "Icon " + modelData.replace(/_/g, " ")
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: dialog.chosenIcon = modelData
                    Keys.onReturnPressed: dialog.chosenIcon = modelData
                    background: Rectangle {
                        radius: 8
                        color: iconChoice.checked ? AppTheme.alpha(dialog.chosenColor, 0.25) : "transparent"
                        border.width: iconChoice.checked || iconChoice.visualFocus ? 2 : 1
                        border.color: iconChoice.checked ? dialog.chosenColor : AppTheme.alpha(AppTheme.silverDim, 0.3)
                    }
                    contentItem: MdIcon {
                        name: iconChoice.modelData
                        size: 22
                        color: iconChoice.checked ? dialog.chosenColor : AppTheme.silverDim
                    }
                }
            }
        }
        Label {
            visible: escalationBox.visible
            text: "Raise again when nobody answers for"
            color: AppTheme.silverDim
            font.pixelSize: 12
        }
        FormDropDown {
            id: escalationBox
            objectName: "setupEscalationBox"
            visible: dialog.forType && dialog.chosenEscalation >= 0
            Layout.fillWidth: true
            implicitHeight: 44
            iconName: "timer"
            label: "Raise again when nobody answers for"
            // The offered times, and the type's own when it is none of them.
            model: {
                const list = dialog.escalationChoices.slice()
                if (dialog.chosenEscalation > 0 && !list.some(c => c.seconds === dialog.chosenEscalation))
                    list.push({ seconds: dialog.chosenEscalation, label: dialog.escalationLabel })
                return list
            }
            currentIndex: model.findIndex(c => c.seconds === dialog.chosenEscalation)
            onActivated: (index) => dialog.chosenEscalation = model[index].seconds
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        MdButton {
            objectName: "setupCancelButton"
            implicitWidth: 110
            implicitHeight: 40
            Layout.bottomMargin: 16
            text: "Cancel"
            accent: AppTheme.silverDim
            onClicked: dialog.close()
        }
        MdButton {
            objectName: "setupSaveButton"
            implicitWidth: 110
            implicitHeight: 40
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: "Save"
            accent: AppTheme.accentOrange
            fill: AppTheme.accentOrange
            contentColor: AppTheme.onAccent
            enabled: nameField.text.trim() !== ""
            onClicked: dialog.save()
        }
    }
}
