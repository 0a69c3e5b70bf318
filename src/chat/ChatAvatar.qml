import QtQuick
import Mendora.Ui

// A colleague's round picture, or the group's for a message to everyone.
Rectangle {
    property bool everyone
    property int size: 40
    width: size; height: size; radius: size / 2
    color: everyone ? AppTheme.chatGroupAvatar : AppTheme.chatBlue
    MdIcon { anchors.centerIn: parent; name: parent.everyone ? "groups" : "person"; size: parent.size * 0.55; color: AppTheme.onAccent }
}
