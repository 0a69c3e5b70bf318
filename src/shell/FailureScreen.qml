import QtQuick
import Mendora.Ui
import Mendora.Shell

// Shown in place of the application when an error escaped everything. Built on its own: fixed
// colours, no palette, no service, no control library.
Window {
    id: failure
    title: "Mendora"
    visible: false
    color: AppTheme.failureSurface
    property string errorText
    property string stackText

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 24
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: scroller.width
            Item { width: 1; height: 60 }
            Text {
                objectName: "failureHeading"
                text: "Mendora failed to start"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: AppTheme.failureHeading
                font.pixelSize: 20
                font.bold: true
                width: parent.width
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 16 }
            Text {
                objectName: "failureError"
                textFormat: Text.PlainText
                text: failure.errorText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.alpha(AppTheme.brightText, 0.7)
                font.pixelSize: 13
                width: parent.width
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "failureStack"
                textFormat: Text.PlainText
                text: failure.stackText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.alpha(AppTheme.brightText, 0.38)
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                width: parent.width
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
