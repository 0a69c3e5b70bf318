pragma ComponentBehavior: Bound
import QtQuick
import Mendora.Ui
import Mendora.Session

// The server answers only over HTTPS: its https:// address is one click away. Made only while it
// is offered, like the error box.
MdButton {
    id: button
    required property ServerConfigController serverConfig

    objectName: "switchToHttpsButton"
    implicitHeight: 44
    text: "Switch to HTTPS"
    iconName: "lock"
    accent: AppTheme.silver
    outlined: true
    enabled: !button.serverConfig.connecting
    onClicked: button.serverConfig.switchToHttps()
}
