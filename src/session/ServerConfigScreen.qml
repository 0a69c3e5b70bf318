import QtQuick
import QtQuick.Layouts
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

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Item { // logo with its pulsing glow
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 120
                implicitHeight: 120
                // The glow breathes with the pulse: colour silver at 10 % → 25 %, blur 30 → 50.
                // The two blur extremes are painted once and cross-faded, so a pulse frame only
                // blends, it never re-rasterises the glow.
                readonly property real glowAlpha: 0.1 + 0.15 * screen.pulse
                GlowCircle {
                    anchors.centerIn: parent
                    width: 120 + 2 * (4 + 2 * 30 + 4)
                    height: width
                    circleRadius: 60
                    spread: 4
                    blurRadius: 30
                    color: AppTheme.silver
                    opacity: parent.glowAlpha * (1 - screen.pulse)
                }
                GlowCircle {
                    anchors.centerIn: parent
                    width: 120 + 2 * (4 + 2 * 50 + 4)
                    height: width
                    circleRadius: 60
                    spread: 4
                    blurRadius: 50
                    color: AppTheme.silver
                    opacity: parent.glowAlpha * screen.pulse
                }
                Image {
                    anchors.fill: parent
                    source: "qrc:/assets/md_logo.png"
                    sourceSize.width: 120; sourceSize.height: 120 // drawn at its own size: no scaling per frame
                    smooth: true
                    Accessible.ignored: true
                }
            }

            Item { implicitHeight: 20 }
            GradientText {
                Layout.alignment: Qt.AlignHCenter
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
                Layout.alignment: Qt.AlignHCenter
                text: "Office Paging System"
                color: AppTheme.silverDim
                font.pixelSize: 13
                font.letterSpacing: 1.5
            }

            Item { implicitHeight: 40 }
            AddressField {
                id: addressField
                objectName: "addressField"
                focus: true
                Layout.fillWidth: true
                text: controller.address
                // Typed, pasted or set by assistive technology: the controller holds what the field shows.
                onTextChanged: controller.address = text
                onAccepted: if (!controller.connecting) controller.connectToServer()
            }

            Item { implicitHeight: 12; visible: controller.error !== "" }
            Rectangle {
                objectName: "errorBox"
                visible: controller.error !== ""
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 24
                radius: 8
                color: AppTheme.alpha(AppTheme.danger, 0.15)
                border.width: 1
                border.color: AppTheme.alpha(AppTheme.danger, 0.4)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: controller.error
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    MdIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "warning_amber"
                        size: 16
                        color: AppTheme.danger
                    }
                    Text {
                        objectName: "errorText"
                        Layout.fillWidth: true
                        text: controller.error
                        color: AppTheme.danger
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item { implicitHeight: 16 }
            MdButton {
                objectName: "autoDiscoverButton"
                Layout.fillWidth: true
                implicitHeight: 46
                text: "Auto-Discover Server"
                iconName: "radar"
                accent: "#00FFFF"
                outlined: true
                enabled: !controller.connecting
                onClicked: controller.autoDiscover()
            }
            Item { implicitHeight: 12 }
            MdButton {
                objectName: "connectButton"
                Layout.fillWidth: true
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
