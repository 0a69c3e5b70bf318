pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.History

// Page History: the server's last pages, newest first, searched by room or alert type. The list
// refreshes when pulled down, or with F5.
FocusScope {
    id: screen
    objectName: "historyScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property color orange: AppTheme.accentOrange

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    HistoryController {
        id: controller
        objectName: "historyController"
        serverUrl: screen.serverUrl
    }
    Component.onCompleted: {
        controller.fetch()
        searchInput.forceActiveFocus()
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()
    // The keyboard's pull to refresh, where the list is shown.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F5 && list.visible) {
            controller.fetch()
            event.accepted = true
        }
    }

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Page History"
        titleBold: true
        subtitle: "90-day log"
        onBack: screen.screenStack.pop()
    }

    // The search field.
    Rectangle {
        id: search
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        height: 44
        radius: 12
        color: AppTheme.surface
        MdIcon {
            id: searchIcon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: AppTheme.silverDim
        }
        TextInput {
            id: searchInput
            objectName: "historySearch"
            anchors.left: searchIcon.right
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.leftMargin: 10
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: AppTheme.silver
            font.pixelSize: 14
            clip: true
            selectByMouse: true
            activeFocusOnTab: true
            onTextChanged: controller.applyFilter(text)
            Accessible.role: Accessible.EditableText
            Accessible.name: "Search by room or alert type"
            Text {
                anchors.fill: parent
                visible: searchInput.text === ""
                text: "Search by room or alert type…"
                color: AppTheme.silverDim
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
        BarButton {
            id: clearButton
            objectName: "historySearchClear"
            visible: searchInput.text !== ""
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            tip: "Clear search"
            iconName: "close"
            onClicked: {
                searchInput.clear() // the change runs the empty filter
                searchInput.forceActiveFocus()
            }
        }
    }

    Item {
        id: body
        anchors.top: search.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "historySpinner"
            visible: controller.loading
            running: visible
            anchors.centerIn: parent
            width: 36; height: 36
            lineWidth: 3.5
            color: screen.orange
        }
        Text {
            objectName: "historyEmpty"
            textFormat: Text.PlainText
            visible: !controller.loading && controller.emptyText !== ""
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.emptyText
            color: AppTheme.silverDim
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Spinner { // the pull's indicator, over the top of the list
            objectName: "historyPullIndicator"
            z: 1
            visible: list.visible && list.contentY < list.originY - 10
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 28; height: 28
            color: screen.orange
            opacity: Math.min(1, (list.originY - list.contentY) / 70)
        }
        ListView {
            id: list
            objectName: "historyList"
            visible: !controller.loading && controller.count > 0
            anchors.fill: parent
            anchors.margins: 12
            anchors.topMargin: 8
            clip: true
            spacing: 8
            model: controller.model
            // Pulled down even when shorter than the screen; let go past the mark, it reloads.
            boundsBehavior: Flickable.DragOverBounds
            readonly property bool pulledFar: contentY < originY - 70
            onDragEnded: if (pulledFar) controller.fetch()
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Pages"
            // Tab reaches the list and the arrow keys walk its pages, each framed and read in turn.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

            delegate: Rectangle {
                id: card
                objectName: "historyCard"
                required property string room
                required property string subtitle
                required property color pageColor
                required property bool acknowledged
                required property bool replaced // the room was paged again while this page waited
                required property string times // how long to "On my way" and to the clear
                required property string spoken
                width: list.width
                height: times !== "" ? 82 : 64
                radius: 10
                color: AppTheme.card
                clip: true
                Accessible.role: Accessible.ListItem
                Accessible.name: room
                Accessible.description: spoken
                Accessible.focused: ListView.isCurrentItem && list.activeFocus

                Rectangle { // the bar in the page's colour, inside the rounded left edge
                    width: 14
                    height: parent.height
                    radius: 10
                    color: card.pageColor
                }
                Rectangle { x: 4; width: 10; height: parent.height; color: AppTheme.card }
                Rectangle { // the keyboard's place in the list
                    objectName: "historyFocusFrame"
                    z: 1
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: 2
                    border.color: AppTheme.silver
                    visible: card.ListView.isCurrentItem && list.activeFocus
                }
                MdIcon {
                    id: bell
                    anchors.left: parent.left
                    anchors.leftMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    name: "notifications"
                    size: 22
                    color: card.pageColor
                }
                Column {
                    anchors.left: bell.right
                    anchors.leftMargin: 12
                    anchors.right: ack.visible ? ack.left : replacedBadge.visible ? replacedBadge.left : parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: card.room
                        color: AppTheme.brightText
                        font.pixelSize: 14
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: card.subtitle
                        color: AppTheme.silverDim
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "historyTimes"
                        visible: card.times !== ""
                        textFormat: Text.PlainText
                        width: parent.width
                        text: card.times
                        color: AppTheme.silverDim
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    id: ack
                    objectName: "ackBadge"
                    visible: card.acknowledged
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: ackText.implicitWidth + 12
                    height: 20
                    radius: 6
                    color: AppTheme.alpha(AppTheme.acknowledgedGreen, 0.18)
                    Text {
                        id: ackText
                        anchors.centerIn: parent
                        text: "ACK"
                        color: AppTheme.acknowledgedGreen
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
                Rectangle { // closed by the room's newer page, not by a clear
                    id: replacedBadge
                    objectName: "replacedBadge"
                    visible: card.replaced
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: replacedText.implicitWidth + 12
                    height: 20
                    radius: 6
                    color: AppTheme.alpha(AppTheme.silverDim, 0.18)
                    Text {
                        id: replacedText
                        anchors.centerIn: parent
                        text: "REPLACED"
                        color: AppTheme.silverDim
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
    }
}
