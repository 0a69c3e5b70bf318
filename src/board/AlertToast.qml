import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Board

// The page that arrived last (or was raised again), with Snooze, "On my way" and Clear at hand; it slides open and shut over 260 ms.
Item {
    id: slot
    objectName: "alertToast"
    property AlertToasts toasts
    property DashboardController dashboard
    readonly property bool shown: toasts && toasts.alertVisible
    readonly property bool settled: !heightAnimation.running // done sliding
    readonly property color c: toasts ? toasts.alertColor : "transparent"


    implicitHeight: shown ? body.implicitHeight + 12 : 0
    clip: true
    visible: implicitHeight > 0 || heightAnimation.running
    Behavior on implicitHeight { NumberAnimation { id: heightAnimation; duration: 260; easing.type: Easing.InOutCubic } }

    BoxShadow {
        box: body
        offsetY: 4
        radius: 0
        blurRadius: 18
        color: AppTheme.alpha(slot.c, 0.3)
    }
    Rectangle {
        id: body
        width: parent.width
        implicitHeight: column.implicitHeight + 24
        height: implicitHeight
        color: AppTheme.blend(AppTheme.toastBase, slot.c, 0.12)
        Rectangle { width: 4; height: parent.height; color: slot.c }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 2; color: AppTheme.alpha(slot.c, 0.6) }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 10
            RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 44; implicitHeight: 44
                    radius: 10
                    color: AppTheme.alpha(slot.c, 0.18)
                    border.width: 1.5
                    border.color: AppTheme.alpha(slot.c, 0.5)
                    MdIcon { anchors.centerIn: parent; name: slot.toasts ? slot.toasts.alertRoomIcon : ""; size: 24; color: slot.c }
                }
                ColumnLayout {
                    objectName: "alertToastMessage"
                    spacing: 2
                    Layout.fillWidth: true
                    // What a screen reader reads (and announces as it appears): the room and what it needs.
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: slot.toasts ? slot.toasts.alertRoomName + ": " + typeLine.text : ""
                    Text {
                        objectName: "alertToastRoom"
                        textFormat: Text.PlainText
                        text: slot.toasts ? slot.toasts.alertRoomName : ""
                        color: AppTheme.onAccent
                        font.pixelSize: 16
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        id: typeLine
                        objectName: "alertToastType"
                        textFormat: Text.PlainText
                        text: !slot.toasts ? "" : slot.toasts.alertOverdue ? "Still waiting: " + slot.toasts.alertType
                                                                            : slot.toasts.alertType
                        color: slot.c
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                ToolButton {
                    id: dismiss
                    objectName: "alertToastDismiss"
                    Accessible.name: "Dismiss"
                    contentItem: MdIcon { name: "close"; size: 20; color: AppTheme.alpha(AppTheme.silverDim, 0.6) }
                    MdToolTip { visible: dismiss.hovered || dismiss.visualFocus; text: "Dismiss" }
                    onClicked: slot.toasts.dismissToast()
                }
            }
            RowLayout {
                spacing: 10
                ToastButton {
                    objectName: "alertToastSnooze"
                    text: "Snooze 5m"
                    iconName: "snooze"
                    fill: AppTheme.toastSnoozeOrange
                    onClicked: slot.dashboard.snoozeFromToast()
                }
                ToastButton {
                    objectName: "alertToastOnMyWay"
                    visible: slot.dashboard && slot.dashboard.canRespond
                    text: "On my way"
                    iconName: "directions_run"
                    fill: AppTheme.onMyWayBlue
                    onClicked: slot.dashboard.respondFromToast()
                }
                ToastButton {
                    objectName: "alertToastClear"
                    text: "Clear"
                    iconName: "check_circle"
                    fill: AppTheme.toastClearGreen
                    onClicked: slot.dashboard.clearFromToast()
                }
            }
        }
    }

    component ToastButton: AbstractButton {
        id: button
        property string iconName
        property color fill
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // equal shares
        implicitHeight: 44
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        // A screen reader's press clicks, as the pointer does (AbstractButton leaves it out).
        Accessible.onPressAction: button.clicked()
        background: Rectangle {
            radius: 8
            color: button.down ? Qt.darker(button.fill, 1.15) : button.fill
            border.width: button.visualFocus ? 2 : 0
            border.color: AppTheme.focusRing
        }
        contentItem: Row {
            spacing: 6
            anchors.centerIn: parent
            MdIcon { name: button.iconName; size: 18; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                text: button.text
                color: AppTheme.onAccent
                font.pixelSize: 14
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
