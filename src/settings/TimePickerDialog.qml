import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui

// Picks a time of day in 12-hour form, in the dark style: OK hands the time on, Cancel changes
// nothing.
DialogFrame {
    id: dialog
    objectName: "timePicker"
    property bool end
    signal chosen(bool end, int hour, int minute)
    // Wide enough for both spin boxes and the AM/PM switch inside its frame.
    preferredWidth: 540
    focus: true
    background: Rectangle { color: AppTheme.card; radius: 12 }
    title: end ? "Until" : "Silence from"

    function openFor(isEnd, hour, minute) {
        end = isEnd
        hourBox.value = hour % 12 === 0 ? 12 : hour % 12
        minuteBox.value = minute
        pmSwitch.checked = hour >= 12
        open()
    }
    function hour24() {
        return (hourBox.value % 12) + (pmSwitch.checked ? 12 : 0)
    }

    header: Label {
        textFormat: Text.PlainText
        text: dialog.title
        color: AppTheme.silver
        font.pixelSize: 16
        font.bold: true
        padding: 20
        bottomPadding: 0
    }
    contentItem: RowLayout {
        spacing: 8
        SpinBox {
            id: hourBox
            objectName: "hourBox"
            from: 1; to: 12
            editable: true
            wrap: true
            Accessible.name: "Hour"
            focus: true
        }
        Label { text: ":"; color: AppTheme.silver; font.pixelSize: 20 }
        SpinBox {
            id: minuteBox
            objectName: "minuteBox"
            from: 0; to: 59
            editable: true
            wrap: true
            Accessible.name: "Minutes"
            textFromValue: (value) => (value < 10 ? "0" : "") + value
            valueFromText: (text) => parseInt(text, 10)
        }
        Switch {
            id: pmSwitch
            objectName: "pmSwitch"
            text: checked ? "PM" : "AM"
            Accessible.name: "PM"
        }
    }
    footer: DialogButtonBox {
        background: Rectangle { color: "transparent" }
        Button {
            objectName: "timeCancel"
            text: "Cancel"
            flat: true
            // A button box's buttons reach a screen reader only through their own Accessible.
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable
        }
        Button {
            objectName: "timeOk"
            text: "OK"
            highlighted: true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable
        }
    }
    onAccepted: chosen(end, hour24(), minuteBox.value)
}
