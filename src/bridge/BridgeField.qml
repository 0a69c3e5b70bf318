import QtQuick

// A labelled text box of the settings form.
Column {
    id: field
    property string label
    property alias value: box.value
    property alias hint: box.hint
    property alias digits: box.digits
    property alias obscured: box.obscured
    property alias input: box.input
    property alias trailing: box.trailing
    signal edited(string text)
    spacing: 6

    BridgeHeading { text: field.label }
    BridgeTextBox {
        id: box
        width: field.width
        accessibleName: field.label
        onEdited: (text) => field.edited(text)
    }
}
