pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Chat

// Staff Chat: the conversations at the left, the open one's messages and the input bar at the
// right, and the chat's own sign-in over everything while no session is held.
FocusScope {
    id: screen
    objectName: "chatScreen"
    property string serverUrl
    property QtObject events
    // A colleague's name whose conversation opens as soon as the list is there.
    property string openWith
    property ScreenStack screenStack
    readonly property color blue: AppTheme.chatBlue
    readonly property bool conversationOpen: controller.selectedIndex >= 0 || controller.selectedIsEveryone
    property bool showEmoji: false
    // The message field has never held a caret: an emoji goes at the end of its text.
    property bool fieldTouched: false

    Rectangle { anchors.fill: parent; color: AppTheme.bg }

    ChatController {
        id: controller
        objectName: "chatController"
        serverUrl: screen.serverUrl
        events: screen.events
        openWith: screen.openWith
        onSendFailed: (notice) => notice_.show(notice, AppTheme.errorRed, 4000)
        // Another conversation opened, or a failed send's text given back: the field shows the draft.
        onDraftChanged: {
            if (inputBar.field.text !== controller.draft) {
                inputBar.field.text = controller.draft
                inputBar.field.cursorPosition = inputBar.field.length
            }
        }
        onScrollToBottom: scrollLater.restart()
        onSignedIn: overlay.clearPin()
    }
    Component.onCompleted: {
        controller.open()
        screen.forceActiveFocus()
    }
    Component.onDestruction: controller.close()
    Keys.onEscapePressed: screen.back()

    function back() {
        if (screen.conversationOpen)
            controller.closeConversation()
        else
            screen.screenStack.pop()
    }
    function sendTyped() {
        if (controller.send(inputBar.field.text))
            inputBar.field.clear()
    }
    function insertEmoji(emoji) {
        controller.insertEmoji(inputBar.field, emoji, screen.fieldTouched)
        screen.fieldTouched = true
    }

    // After the next frame, the list eases to its end.
    Timer { id: scrollLater; interval: 16; onTriggered: if (messageList.visible) scrollAnimation.restart() }
    NumberAnimation {
        id: scrollAnimation
        target: messageList
        property: "contentY"
        to: Math.max(messageList.originY, messageList.originY + messageList.contentHeight - messageList.height)
        duration: 250
        easing.type: Easing.OutCubic
    }


    // The conversation panel.
    Rectangle {
        id: leftPanel
        width: 280
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: AppTheme.surface

        ItemDelegate {
            id: backRow
            objectName: "chatPanelBack"
            width: parent.width
            height: 48
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Back"
            Keys.onReturnPressed: clicked()
            onClicked: screen.screenStack.pop()
            contentItem: Row {
                spacing: 10
                leftPadding: 8
                MdIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_back"; size: 20; color: AppTheme.silver }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Back"; color: AppTheme.silver; font.pixelSize: 14 }
            }
        }
        Text {
            id: heading
            anchors.top: backRow.bottom
            anchors.left: parent.left
            anchors.leftMargin: 16
            topPadding: 8
            bottomPadding: 8
            text: "DIRECT MESSAGES"
            color: AppTheme.silverDim
            font.pixelSize: 11
            font.bold: true
            font.letterSpacing: 1.5
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            id: divider
            anchors.top: heading.bottom
            width: parent.width
            height: 1
            color: AppTheme.alpha(AppTheme.silverDim, 0.2)
        }
        Text {
            objectName: "conversationsLoading"
            visible: !controller.usersLoaded
            anchors.centerIn: parent
            text: "Loading…"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.silverDim
            font.pixelSize: 14
        }
        ListView {
            id: conversationList
            objectName: "conversationList"
            visible: controller.usersLoaded
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: controller.conversations
            activeFocusOnTab: true
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: "Conversations"
            Keys.onReturnPressed: controller.select(currentIndex)
            // The keyboard starts on the open conversation, or the first.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0)
                                      currentIndex = Math.max(0, controller.selectedIndex)
            ScrollBar.vertical: ScrollBar {}
            delegate: ConversationTile {
                id: row
                onChosen: controller.select(row.index)
            }
        }
    }

    // The message panel.
    Item {
        id: rightPanel
        anchors.left: leftPanel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            id: topBar
            width: parent.width
            height: 60
            color: AppTheme.chatTopBar
            Button {
                id: topBack
                objectName: "chatTopBack"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Back"
                Keys.onReturnPressed: clicked()
                onClicked: screen.back()
                background: Rectangle { radius: 8; color: topBack.down ? AppTheme.chatBackHot : topBack.hovered || topBack.visualFocus ? AppTheme.chatBackHot : AppTheme.chatBack }
                contentItem: Row {
                    spacing: 6
                    MdIcon { name: "arrow_back"; size: 18; color: AppTheme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Back"; color: AppTheme.onAccent; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Row {
                anchors.left: topBack.right
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                MdIcon { visible: !screen.conversationOpen; name: "chat_bubble"; size: 22; color: AppTheme.brightText; anchors.verticalCenter: parent.verticalCenter }
                ChatAvatar { visible: screen.conversationOpen; size: 32; everyone: controller.selectedIsEveryone; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "chatTitle"
                        textFormat: Text.PlainText
                        text: screen.conversationOpen ? controller.selectedName : "Staff Chat"
                        color: AppTheme.brightText
                        font.pixelSize: 16
                        font.bold: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        visible: screen.conversationOpen
                        textFormat: Text.PlainText
                        text: "Staff Chat"
                        color: AppTheme.silverDim
                        font.pixelSize: 11
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        Item {
            id: messageArea
            anchors.top: topBar.bottom
            anchors.bottom: emojiPanel.visible ? emojiPanel.top : inputBar.visible ? inputBar.top : parent.bottom
            width: parent.width

            Column { // no conversation open
                objectName: "chatPlaceholder"
                visible: !screen.conversationOpen
                anchors.centerIn: parent
                spacing: 8
                MdIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "chat_bubble_outline"; size: 72; color: AppTheme.chatEmptyIcon }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Select a conversation"
                    color: AppTheme.silverDim
                    font.pixelSize: 16
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: "Choose a person from the left panel to start chatting."
                    color: AppTheme.chatEmptyText
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "chatEmpty"
                textFormat: Text.PlainText
                visible: screen.conversationOpen && messageList.count === 0
                anchors.centerIn: parent
                text: "No messages yet. Say hi to " + controller.selectedName + "!"
                color: AppTheme.silverDim
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ListView {
                id: messageList
                objectName: "messageList"
                visible: screen.conversationOpen && count > 0
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                clip: true
                model: controller.messages
                Accessible.role: Accessible.List
                Accessible.name: "Messages"
                ScrollBar.vertical: ScrollBar {}
                delegate: MessageBubble { maxBubbleWidth: screen.width * 0.55 }
            }
        }

        // The emoji panel, directly above the input bar.
        EmojiPanel {
            id: emojiPanel
            visible: screen.conversationOpen && screen.showEmoji
            anchors.bottom: inputBar.top
            width: parent.width
            emoji: controller.emoji
            onPicked: (emoji) => screen.insertEmoji(emoji)
        }

        ChatInputBar {
            id: inputBar
            visible: screen.conversationOpen
            anchors.bottom: parent.bottom
            width: parent.width
            chat: controller
            showEmoji: screen.showEmoji
            maxHeight: rightPanel.height * 0.5
            onEmojiToggled: screen.showEmoji = !screen.showEmoji
            onEmojiDismissed: screen.showEmoji = false
            onFieldTouched: screen.fieldTouched = true
            onSendRequested: screen.sendTyped()
        }
    }

    // The chat's own sign-in.
    ChatSignIn {
        id: overlay
        anchors.fill: parent
        chat: controller
        onCancelled: screen.screenStack.pop()
    }

    SnackBar {
        id: notice_
        objectName: "chatNotice"
        // Above the message field, so the text given back stays in sight.
        anchors.bottomMargin: inputBar.visible ? inputBar.height + 12 : 16
    }
}
