pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Session

// "Trust this server?": a server certificate this PC does not trust for its address, the first
// time the server is seen or when its identity has changed. The server's name, its address and the
// fingerprint, selectable, in the server's own form. Qt Quick items and positioners only: the
// address screen shows it before the control and layout libraries are loaded.
Rectangle {
    id: dialog
    objectName: "serverTrustDialog"
    required property ServerTrustPrompt prompt
    anchors.fill: parent
    visible: prompt.open
    color: AppTheme.alpha(AppTheme.scrim, 0.54)
    z: 20
    Accessible.role: Accessible.Dialog
    Accessible.name: prompt.heading
    Accessible.description: prompt.message

    // The keyboard starts on the safer answer when the identity has changed.
    onVisibleChanged: if (visible) takeFocus.start()
    Component.onCompleted: if (visible) takeFocus.start() // made already open, by a Loader
    Timer {
        id: takeFocus
        interval: 0
        onTriggered: (dialog.prompt.identityChanged ? declineButton : trustButton).forceActiveFocus()
    }
    MouseArea { anchors.fill: parent } // nothing behind it takes a click meanwhile
    Keys.onEscapePressed: dialog.prompt.decline()

    component FieldName: Text {
        textFormat: Text.PlainText
        color: AppTheme.silverDim
        font.pixelSize: 12
        Accessible.ignored: true // read as the name of what it labels
    }
    // A fingerprint in lines of eight pairs: selectable, for a copy or a closer look.
    component Fingerprint: TextEdit {
        required property string label
        width: parent.width
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        activeFocusOnPress: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.NoWrap
        color: AppTheme.silver
        selectionColor: AppTheme.alpha(AppTheme.silver, 0.35)
        selectedTextColor: AppTheme.silver
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 15
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + text
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 40)
        height: Math.min(column.implicitHeight + 48, parent.height - 40)
        radius: 12
        color: AppTheme.surface
        border.width: 1
        border.color: dialog.prompt.identityChanged ? AppTheme.danger : AppTheme.alpha(AppTheme.silver, 0.3)
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: column
                width: parent.width
                spacing: 14
                Row {
                    spacing: 10
                    MdIcon {
                        name: dialog.prompt.identityChanged ? "warning_amber" : "lock"
                        size: 24
                        color: dialog.prompt.identityChanged ? AppTheme.danger : AppTheme.silver
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "serverTrustHeading"
                        width: column.width - 34
                        textFormat: Text.PlainText
                        text: dialog.prompt.heading
                        color: dialog.prompt.identityChanged ? AppTheme.danger : AppTheme.silver
                        font.pixelSize: 18
                        font.bold: true
                        wrapMode: Text.Wrap
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                Text {
                    objectName: "serverTrustMessage"
                    width: column.width
                    textFormat: Text.PlainText
                    text: dialog.prompt.message
                    color: AppTheme.silver
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Column {
                    width: column.width
                    spacing: 2
                    FieldName { text: "Server" }
                    Text {
                        objectName: "serverTrustName"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: dialog.prompt.serverName
                        color: AppTheme.silver
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Server: " + text
                    }
                }
                Column {
                    width: column.width
                    spacing: 2
                    FieldName { text: "Address" }
                    Text {
                        objectName: "serverTrustAddress"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: dialog.prompt.address
                        color: AppTheme.silver
                        font.pixelSize: 14
                        elide: Text.ElideMiddle
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Address: " + text
                    }
                }
                Column {
                    visible: dialog.prompt.identityChanged
                    width: column.width
                    spacing: 4
                    FieldName { text: dialog.prompt.previousLabel }
                    Fingerprint {
                        objectName: "serverTrustPreviousFingerprint"
                        label: dialog.prompt.previousLabel
                        text: dialog.prompt.previousFingerprint
                        color: AppTheme.silverDim
                    }
                }
                Column {
                    width: column.width
                    spacing: 4
                    FieldName { text: dialog.prompt.fingerprintLabel }
                    Fingerprint {
                        objectName: "serverTrustFingerprint"
                        label: dialog.prompt.fingerprintLabel
                        text: dialog.prompt.fingerprint
                    }
                }
                Text {
                    objectName: "serverTrustHint"
                    width: column.width
                    textFormat: Text.PlainText
                    text: dialog.prompt.checkHint
                    color: AppTheme.silverDim
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "serverTrustQuestion"
                    textFormat: Text.PlainText
                    text: dialog.prompt.question
                    color: AppTheme.silver
                    font.pixelSize: 15
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    MdButton {
                        id: declineButton
                        objectName: "serverTrustDecline"
                        implicitHeight: 42
                        text: dialog.prompt.declineLabel
                        accent: AppTheme.silverDim
                        outlined: true
                        fontPixelSize: 14
                        KeyNavigation.tab: trustButton
                        KeyNavigation.backtab: trustButton
                        onClicked: dialog.prompt.decline()
                    }
                    MdButton {
                        id: trustButton
                        objectName: "serverTrustAccept"
                        implicitHeight: 42
                        text: dialog.prompt.trustLabel
                        iconName: "lock"
                        accent: dialog.prompt.identityChanged ? AppTheme.danger : AppTheme.silver
                        fill: AppTheme.surface
                        fontPixelSize: 14
                        KeyNavigation.tab: declineButton
                        KeyNavigation.backtab: declineButton
                        onClicked: dialog.prompt.trust()
                    }
                }
            }
        }
    }
}
