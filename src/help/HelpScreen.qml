pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Help

// Help / User Guide: the manual, the quick start and the support contacts, in fixed colours
// whatever the palette.
FocusScope {
    id: screen
    objectName: "helpScreen"
    property ScreenStack screenStack
    readonly property color background: AppTheme.helpBackground
    readonly property color panel: AppTheme.helpPanel
    readonly property color grey: AppTheme.helpGrey
    readonly property color blue: AppTheme.helpBlue

    Rectangle { anchors.fill: parent; color: screen.background }

    HelpController {
        id: controller
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Help / User Guide"
        color: screen.panel
        titleColor: AppTheme.brightText
        titleSize: 18
        lineColor: "transparent"
        onBack: screen.screenStack.pop()
    }

    component Card: Rectangle {
        id: card
        property string title
        default property alias content: body.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 32
        radius: 12
        color: screen.panel
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: card.title
                color: AppTheme.brightText
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ColumnLayout { id: body; Layout.fillWidth: true; spacing: 8 }
        }
    }

    component ActionButton: AbstractButton {
        id: action
        property string iconName
        Layout.fillWidth: true
        implicitHeight: 44
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 8
            color: action.down ? Qt.darker(screen.blue, 1.2) : screen.blue
            border.width: action.visualFocus ? 2 : 0
            border.color: AppTheme.focusRing
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                MdIcon { name: action.iconName; size: 18; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: action.text; color: AppTheme.onAccent; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    component Step: RowLayout {
        id: step
        property int number
        property string text
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 22; implicitHeight: 22
            radius: 11
            color: screen.blue
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: step.number; color: AppTheme.onAccent; font.pixelSize: 12; font.bold: true }
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: step.text
            color: screen.grey
            font.pixelSize: 13
            lineHeight: 1.5
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: step.number + ". " + text
        }
    }

    component InfoRow: AbstractButton {
        id: row
        property string iconName
        property string label
        property string value
        Layout.fillWidth: true
        implicitHeight: 52
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Link
        Accessible.name: label + ": " + value
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 8
            color: row.hovered ? AppTheme.alpha(AppTheme.brightText, 0.04) : "transparent"
            border.width: row.visualFocus ? 2 : 0
            border.color: AppTheme.focusRing
        }
        contentItem: RowLayout {
            spacing: 12
            MdIcon { name: row.iconName; size: 22; color: screen.blue; Layout.leftMargin: 4 }
            Column {
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: row.label; color: screen.grey; font.pixelSize: 11 }
                Text { textFormat: Text.PlainText; text: row.value; color: AppTheme.brightText; font.pixelSize: 13 }
            }
            MdIcon { name: "open_in_new"; size: 18; color: screen.grey; Layout.rightMargin: 4 }
        }
    }

    Flickable {
        id: scroller
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 12

            Card {
                title: "User Manual (PDF)"
                Text {
                    text: "The full user manual is bundled with the app."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: screen.grey
                    font.pixelSize: 13
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
                ActionButton {
                    objectName: "openManualButton"
                    text: "Open User Manual (PDF)"
                    iconName: "picture_as_pdf"
                    onClicked: controller.openPdf()
                }
                ActionButton {
                    objectName: "onlineManualButton"
                    text: "View Online Manual"
                    iconName: "open_in_browser"
                    onClicked: controller.openLink("online")
                }
            }

            Card {
                title: "Quick Start"
                Repeater {
                    model: controller.quickStart
                    delegate: Step {
                        required property string modelData
                        required property int index
                        number: index + 1
                        text: modelData
                    }
                }
            }

            Card {
                title: "Support"
                InfoRow {
                    objectName: "emailRow"
                    iconName: "mail"
                    label: "Email"
                    value: controller.email
                    onClicked: controller.openLink("email")
                }
                InfoRow {
                    objectName: "phoneRow"
                    iconName: "phone"
                    label: "Phone"
                    value: controller.phone
                    onClicked: controller.openLink("phone")
                }
                InfoRow {
                    objectName: "websiteRow"
                    iconName: "language"
                    label: "Website"
                    value: controller.website
                    onClicked: controller.openLink("website")
                }
            }
        }
    }
    SnackBar { id: snackBar }
}
