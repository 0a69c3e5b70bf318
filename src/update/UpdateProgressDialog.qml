import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Update

// The installer's download: open while the update runs and not to be dismissed; its bar runs
// without a value until a share of the total is known.
DialogFrame {
    id: dialog
    objectName: "updateProgressDialog"
    property UpdateController controller

    preferredWidth: 380
    visible: controller !== null && controller.installing
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: AppTheme.dialogSurface; radius: 12 }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "Downloading Update"
        Text {
            text: "Downloading Update"
            color: AppTheme.brightText
            font.pixelSize: 15
            Layout.bottomMargin: 12
        }
        Text {
            objectName: "updateStatus"
            textFormat: Text.PlainText
            text: dialog.controller ? dialog.controller.installStatus : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.alpha(AppTheme.brightText, 0.7)
            font.pixelSize: 12
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        ProgressBar {
            id: bar
            objectName: "updateProgressBar"
            Layout.topMargin: 10
            Layout.fillWidth: true
            from: 0
            to: 1
            value: dialog.controller ? dialog.controller.installFraction : 0
            indeterminate: value <= 0
            Accessible.name: "Download progress"
            background: Rectangle { implicitHeight: 4; color: AppTheme.alpha(AppTheme.brightText, 0.24) }
            contentItem: Item {
                implicitHeight: 4
                clip: true
                Rectangle { // the known share
                    visible: !bar.indeterminate
                    width: parent.width * bar.visualPosition
                    height: parent.height
                    color: AppTheme.progressBlue
                }
                Rectangle { // no value yet: a segment sweeping across
                    id: sweep
                    visible: bar.indeterminate
                    width: parent.width * 0.3
                    height: parent.height
                    color: AppTheme.progressBlue
                    XAnimator on x {
                        running: bar.indeterminate && dialog.visible
                        loops: Animation.Infinite
                        from: -sweep.width
                        to: bar.width
                        duration: 1200
                    }
                }
            }
        }
    }
}
