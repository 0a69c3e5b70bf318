pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Bridge

// OpenDental Bridge: what the paging server's bridge to the practice's Open Dental database reports,
// today's schedule, and the bridge's settings. Two swipeable tabs under the title bar.
FocusScope {
    id: screen
    objectName: "openDentalScreen"
    property string serverUrl
    property ScreenStack screenStack
    readonly property color orange: AppTheme.accentOrange

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    BridgeController {
        id: controller
        objectName: "bridgeController"
        serverUrl: screen.serverUrl
        onSnack: (text, tint, ms) => notice.show(text, tint, ms)
    }
    Component.onCompleted: {
        controller.open()
        screen.forceActiveFocus()
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.screenStack.pop()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F5 || event.matches(StandardKey.Refresh)) {
            controller.refresh()
            event.accepted = true
        }
    }

    BackTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "OpenDental Bridge"
        titleBold: true
        onBack: screen.screenStack.pop()
        actions: [
            BarButton {
                objectName: "bridgeRefreshButton"
                tip: "Refresh"
                iconName: "refresh"
                onClicked: controller.refresh()
            }
        ]
    }

    SectionTabBar {
        id: tabs
        objectName: "bridgeTabs"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        labels: ["Status & Schedule", "Configure"]
        tabPrefix: "bridgeTab"
        accent: screen.orange
        currentIndex: controller.selectedTab
        onCurrentIndexChanged: controller.selectedTab = currentIndex
    }

    SwipeView {
        id: pages
        objectName: "bridgePages"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: controller.selectedTab
        onCurrentIndexChanged: controller.selectedTab = currentIndex
        // Only the shown tab takes part: Tab never walks into the page out of sight.
        BridgeStatusTab { controller: controller; enabled: SwipeView.isCurrentItem }
        BridgeConfigureTab { controller: controller; enabled: SwipeView.isCurrentItem }
    }

    SnackBar { id: notice; objectName: "bridgeNotice" }
}
