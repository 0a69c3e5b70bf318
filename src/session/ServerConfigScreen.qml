pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Session

// The first screen of every run: the paging server's address, probed before sign-in.
FocusScope {
    id: screen
    objectName: "serverConfigScreen"
    property ScreenStack screenStack
    // False when the user came here to change the address: the stored one is shown, not probed.
    property bool probeStored: true

    Rectangle {
        objectName: "screenBackground"
        anchors.fill: parent
        color: AppTheme.bg
    }

    property real pulse // 0 → 1 → 0 every 2 s each way while the screen is shown
    SequentialAnimation on pulse {
        id: pulseAnimation
        loops: Animation.Infinite
        running: screen.visible
        NumberAnimation { from: 0; to: 1; duration: 2000; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 2000; easing.type: Easing.InOutSine }
    }

    ServerConfigController {
        id: controller
        onServerReady: (url) => screen.screenStack.replaceAll("signIn",
                                                              { serverUrl: url })
    }
    Component.onCompleted: controller.start(screen.probeStored)

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // While the choice or the trust question is open, the keyboard stays in it.
        enabled: !picker.visible && !controller.trust.open

        // Positioners, not layouts: the first screen of every start loads no layout module.
        Column {
            id: column
            width: Math.min(420, scroller.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Item { // logo with its pulsing glow
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: 120
                implicitHeight: 120
                // The glow breathes with the pulse: colour silver at 10 % → 25 %, blur 30 → 50.
                // The two blur extremes are painted once and cross-faded, so a pulse frame only
                // blends, it never re-rasterises the glow. Each is as large as what it paints: the
                // circle, the spread and the blur radius (two sigmas) around it.
                readonly property real glowAlpha: 0.1 + 0.15 * screen.pulse
                GlowCircle {
                    anchors.centerIn: parent
                    width: 2 * (60 + 4 + 30)
                    height: width
                    circleRadius: 60
                    spread: 4
                    blurRadius: 30
                    color: AppTheme.silver
                    opacity: parent.glowAlpha * (1 - screen.pulse)
                }
                GlowCircle {
                    anchors.centerIn: parent
                    width: 2 * (60 + 4 + 50)
                    height: width
                    circleRadius: 60
                    spread: 4
                    blurRadius: 50
                    color: AppTheme.silver
                    opacity: parent.glowAlpha * screen.pulse
                }
                Image {
                    objectName: "logo"
                    anchors.fill: parent
                    source: "image://assets/md_logo.png"
                    sourceSize.width: 120; sourceSize.height: 120 // drawn at its own size: no scaling per frame
                    smooth: true
                    Accessible.ignored: true
                }
            }

            Item { width: 1; height: 20 } // spacers have a width: a positioner skips empty items
            GradientText {
                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Mendora"
                pixelSize: 34
                bold: true
                letterSpacing: 2
                startColor: AppTheme.silver
                endColor: AppTheme.silverDim
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "subtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Office Paging System"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.silverDim
                font.pixelSize: 13
                font.letterSpacing: 1.5
            }

            Item { width: 1; height: 40 }
            AddressField {
                id: addressField
                objectName: "addressField"
                focus: true
                width: parent.width
                text: controller.address
                // Typed, pasted or set by assistive technology: the controller holds what the field shows.
                onTextChanged: controller.address = text
                onAccepted: if (!controller.connecting) controller.connectToServer()
            }

            Item { width: 1; height: 12; visible: controller.error !== "" }
            Loader { // made while there is an error: the first frame lays out no icon face for it
                objectName: "errorBox"
                active: controller.error !== ""
                visible: active
                width: parent.width
                Component.onCompleted: setSource("AddressErrorBox.qml", { serverConfig: controller })
            }

            Item { width: 1; height: 10; visible: controller.httpsOffer !== "" }
            Loader {
                active: controller.httpsOffer !== ""
                visible: active
                width: parent.width
                Component.onCompleted: setSource("SwitchToHttpsButton.qml", { serverConfig: controller })
            }

            Item { width: 1; height: 16 }
            MdButton {
                objectName: "autoDiscoverButton"
                width: parent.width
                implicitHeight: 46
                text: "Auto-Discover Server"
                iconName: "radar"
                accent: AppTheme.discoverCyan
                outlined: true
                enabled: !controller.connecting
                onClicked: controller.autoDiscover()
            }
            Item { width: 1; height: 12 }
            MdButton {
                objectName: "connectButton"
                width: parent.width
                implicitHeight: 52
                text: "Connect to Server"
                iconName: "wifi"
                accent: AppTheme.silver
                fill: AppTheme.surface
                busy: controller.connecting
                enabled: !controller.connecting
                onClicked: controller.connectToServer()
            }
        }
    }

    // Whatever answered Auto-Discover, one server or several, is only an offer: the user picks
    // the one that is theirs, which is then probed like a typed address, or cancels.
    Rectangle {
        id: picker
        objectName: "serverPicker"
        anchors.fill: parent
        visible: controller.serverChoices.length > 0
        onVisibleChanged: if (!visible) addressField.forceActiveFocus()
        color: AppTheme.alpha(AppTheme.scrim, 0.54)
        z: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: "Choose a server"
        MouseArea { anchors.fill: parent } // nothing behind it takes a click meanwhile
        Keys.onEscapePressed: controller.chooseServer(-1)
        // Built when shown: the start's first frame does not lay out its texts.
        Loader {
            anchors.centerIn: parent
            active: picker.visible
            Component.onCompleted: setSource("ServerPickerCard.qml", { serverConfig: controller, scrim: picker })
        }
    }

    // A certificate this PC does not trust for the address yet, or no longer: the user decides. Made
    // the first time it is asked, so the first frame of a start does not wait for it.
    Loader {
        id: trustLoader
        anchors.fill: parent
        z: 20
    }
    Connections {
        target: controller.trust
        function onChanged() {
            if (controller.trust.open && !trustLoader.item)
                trustLoader.setSource("ServerTrustDialog.qml", { prompt: controller.trust })
        }
        // Answered: the keyboard goes back to the field.
        function onAnswered() { addressField.forceActiveFocus() }
    }

    Rectangle { // scroll position, shown only when the window is too small for the column
        visible: scroller.contentHeight > scroller.height
        anchors.right: parent.right
        anchors.rightMargin: 2
        width: 4
        radius: 2
        color: AppTheme.alpha(AppTheme.silverDim, 0.5)
        y: scroller.visibleArea.yPosition * scroller.height
        height: scroller.visibleArea.heightRatio * scroller.height
    }
}
