pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mendora.Ui
import Mendora.Setup

// Practice Setup, for administrators: the rooms, the alert types and the staff of the practice, and
// a new version of the client offered to every PC. Every change
// goes to the paging server; every board follows it live.
FocusScope {
    id: screen
    objectName: "practiceSetupScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property color orange: AppTheme.accentOrange

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    SetupController {
        id: controller
        serverUrl: screen.serverUrl
        onSnack: (text, color, ms) => snackBar.show(text, color, ms)
        // A saved change rebuilds the list the keyboard was in: it goes on from the section's add button.
        onChangeFinished: screen.keepKeyboard()
    }
    function keepKeyboard() {
        const focused = Window.activeFocusItem
        if (focused && focused.visible && focused !== Window.contentItem)
            return
        const lists = [roomList, alertTypeList, staffList]
        if (tabs.currentIndex < lists.length)
            lists[tabs.currentIndex].focusAdd()
        else
            tabs.itemAt(tabs.currentIndex).forceActiveFocus()
    }
    Component.onCompleted: {
        controller.load()
        tabs.itemAt(0).forceActiveFocus() // the keyboard starts at the first section and Tab goes on to its list
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Practice Setup"
        onBack: screen.screenStack.pop()
    }

    SectionTabBar {
        id: tabs
        objectName: "setupTabs"
        Accessible.name: "Practice Setup sections"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        labels: ["Rooms", "Alert Types", "Staff", "Devices", "Client Update"]
        tabPrefix: "setupTab"
        accent: screen.orange
        tabWidth: 160
    }

    Flickable {
        id: scroller
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: page.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: page
            x: Math.max(24, (scroller.width - width) / 2)
            y: 24
            width: Math.min(720, scroller.width - 48)
            spacing: 12

            Spinner {
                objectName: "setupLoading"
                visible: controller.loading && controller.rooms.length === 0
                running: visible
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 36; implicitHeight: 36
                color: screen.orange
            }
            RowLayout { // the lists could not be read
                objectName: "setupLoadError"
                visible: controller.loadError !== ""
                Layout.fillWidth: true
                spacing: 8
                Accessible.role: Accessible.AlertMessage
                Accessible.name: controller.loadError
                MdIcon { name: "error_outline"; size: 18; color: AppTheme.errorRed }
                Text {
                    objectName: "setupLoadErrorText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: controller.loadError
                    color: AppTheme.signInErrorText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                MdButton {
                    objectName: "setupRetryButton"
                    implicitWidth: 110; implicitHeight: 36
                    text: "Retry"
                    accent: AppTheme.silver
                    onClicked: controller.load()
                }
            }

            SetupList {
                id: roomList
                objectName: "roomList"
                emptyText: "No rooms yet. Add each treatment room, the front desk and any other place a PC stands or staff are called to."
                loading: controller.loading
                visible: tabs.currentIndex === 0
                Layout.fillWidth: true
                kind: "room"
                addText: "Add Room"
                entries: controller.rooms
                nameKey: "name"
                lineKey: "description"
                busy: controller.saving
                onAddRequested: editDialog.openForKind(false, null)
                onEditRequested: (entry) => editDialog.openForKind(false, entry)
                onDeleteRequested: (entry) => confirmDelete.openFor("room", entry)
                canMove: true
                onMoveRequested: (entry, delta) => controller.moveRoom(entry.id, delta)
            }
            SetupList {
                id: alertTypeList
                objectName: "alertTypeList"
                emptyText: "No alert types yet. Add what a page can ask for, such as Doctor Needed, Assistant Needed or Emergency."
                loading: controller.loading
                visible: tabs.currentIndex === 1
                Layout.fillWidth: true
                kind: "alertType"
                addText: "Add Alert Type"
                entries: controller.alertTypes
                nameKey: "label"
                lineKey: "line"
                iconKey: "icon"
                busy: controller.saving
                onAddRequested: editDialog.openForKind(true, null)
                onEditRequested: (entry) => editDialog.openForKind(true, entry)
                onDeleteRequested: (entry) => confirmDelete.openFor("alertType", entry)
            }
            SetupList {
                id: staffList
                objectName: "staffList"
                visible: tabs.currentIndex === 2
                Layout.fillWidth: true
                kind: "staff"
                addText: "Add Staff Member"
                entries: controller.staff
                nameKey: "displayName"
                lineKey: "line"
                iconKey: "icon"
                busy: controller.saving
                onAddRequested: staffDialog.openFor(null)
                onEditRequested: (entry) => staffDialog.openFor(entry)
                onDeleteRequested: (entry) => confirmDelete.openFor("staff", entry)
            }
            MdButton { // a PC's last sign-in or its link changes while the screen is open
                objectName: "devicesRefreshButton"
                visible: tabs.currentIndex === 3
                Layout.alignment: Qt.AlignLeft
                implicitHeight: 40
                text: "Refresh"
                iconName: "refresh"
                accent: AppTheme.silverDim
                contentColor: AppTheme.silver
                outlined: true
                busy: controller.loading
                enabled: !controller.loading && !controller.saving
                onClicked: controller.load()
            }
            SetupList {
                objectName: "deviceList"
                emptyText: "No PC has registered yet. A PC registers when someone signs in on it."
                loading: controller.loading
                visible: tabs.currentIndex === 3
                Layout.fillWidth: true
                kind: "device"
                canAdd: false
                canEdit: false
                deleteText: "Release"
                entries: controller.devices
                nameKey: "name"
                objectKey: "id"
                lineKey: "line"
                iconKey: "icon"
                busy: controller.saving
                onDeleteRequested: (entry) => confirmDelete.openFor("device", entry)
            }
            ColumnLayout { // offering a new version of the client to every connected PC
                objectName: "updateOfferForm"
                visible: tabs.currentIndex === 4
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: "Every connected PC shows the offer. A PC downloads only from an https:// address, and installs only an installer signed by the maker."
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.silverDim
                    font.pixelSize: 13
                }
                Label { text: "Version"; color: AppTheme.silverDim; font.pixelSize: 12 }
                TextField {
                    id: offerVersion
                    objectName: "offerVersionField"
                    Layout.fillWidth: true
                    maximumLength: 40
                    color: AppTheme.silver
                    placeholderText: "e.g. 7.6.0"
                    Accessible.name: "Version"
                }
                Label { text: "What is new"; color: AppTheme.silverDim; font.pixelSize: 12 }
                TextField {
                    id: offerNotes
                    objectName: "offerNotesField"
                    Layout.fillWidth: true
                    maximumLength: 500
                    color: AppTheme.silver
                    placeholderText: "e.g. Faster board"
                    Accessible.name: "What is new"
                }
                Label { text: "Installer address"; color: AppTheme.silverDim; font.pixelSize: 12 }
                TextField {
                    id: offerUrl
                    objectName: "offerUrlField"
                    Layout.fillWidth: true
                    color: AppTheme.silver
                    placeholderText: "https://…/Mendora-Client-Setup.exe"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    Accessible.name: "Installer address"
                    onAccepted: if (offerVersion.text.trim() !== "") controller.offerUpdate(offerVersion.text, offerNotes.text, offerUrl.text)
                }
                MdButton {
                    objectName: "offerUpdateButton"
                    Layout.topMargin: 8
                    implicitHeight: 44
                    text: "Offer Update"
                    iconName: "system_update"
                    accent: screen.orange
                    fill: screen.orange
                    contentColor: AppTheme.onAccent
                    busy: controller.saving
                    enabled: offerVersion.text.trim() !== "" && !controller.saving
                    onClicked: controller.offerUpdate(offerVersion.text, offerNotes.text, offerUrl.text)
                }
            }
        }
    }

    StaffEditDialog {
        id: staffDialog
        controller: controller
    }

    SetupEditDialog {
        id: editDialog
        colours: controller.colours
        icons: controller.icons
        escalationChoices: controller.escalationChoices
        function openForKind(isType, entry) {
            forType = isType
            escalationLabel = entry && entry.escalateAfter !== undefined ? controller.escalationText(entry.escalateAfter) : ""
            openFor(entry)
        }
        onSaved: (entryId, name, color, extra, escalation) => {
            if (forType)
                controller.saveAlertType(entryId, name, color, extra, escalation)
            else
                controller.saveRoom(entryId, name, color, extra)
        }
    }

    DialogFrame {
        id: confirmDelete
        objectName: "setupDeleteDialog"
        property string kind // "room", "alertType" or "staff"
        property var entry: null
        readonly property string entryName: !entry ? "" : kind === "alertType" ? entry.label
                                           : kind === "staff" ? entry.displayName : entry.name
        readonly property string actionText: kind === "device" ? "Release" : "Delete"
        title: actionText + " " + entryName + "?"
        function openFor(chosenKind, chosen) {
            kind = chosenKind
            entry = chosen
            open()
        }
        header: Label {
            textFormat: Text.PlainText
            text: confirmDelete.title
            color: AppTheme.silver
            font.pixelSize: 18
            font.bold: true
            padding: 20
            bottomPadding: 0
            Accessible.role: Accessible.Heading
        }
        contentItem: Text {
            objectName: "setupDeleteText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.silverDim
            font.pixelSize: 14
            text: confirmDelete.kind === "alertType"
                  ? "Boards stop offering this alert type. Pages already sent keep their type in the history."
                  : confirmDelete.kind === "staff"
                    ? "They can no longer sign in, and their sessions end. Their pages and messages stay."
                    : confirmDelete.kind === "device"
                      ? "This PC no longer belongs to " + (confirmDelete.entry ? confirmDelete.entry.user : "")
                        + ": their messages stop reaching it, and whoever signs in on it next takes it."
                      : "The room leaves every board. Its page history stays."
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            MdButton {
                objectName: "setupDeleteCancel"
                implicitWidth: 110; implicitHeight: 40
                Layout.bottomMargin: 16
                text: "Cancel"
                accent: AppTheme.silverDim
                onClicked: confirmDelete.close()
            }
            MdButton {
                objectName: "setupDeleteConfirm"
                implicitWidth: 110; implicitHeight: 40
                Layout.rightMargin: 20
                Layout.bottomMargin: 16
                text: confirmDelete.actionText
                accent: AppTheme.errorRed
                fill: AppTheme.errorRed
                contentColor: AppTheme.onAccent
                onClicked: {
                    if (confirmDelete.kind === "alertType")
                        controller.deleteAlertType(confirmDelete.entry.id)
                    else if (confirmDelete.kind === "staff")
                        controller.deleteStaff(confirmDelete.entry.id)
                    else if (confirmDelete.kind === "device")
                        controller.releaseDevice(confirmDelete.entry.id)
                    else
                        controller.deleteRoom(confirmDelete.entry.id)
                    confirmDelete.close()
                }
            }
        }
    }

    SnackBar { id: snackBar; objectName: "setupSnack" }
}
