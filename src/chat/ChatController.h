#pragma once

#include "chat/ChatData.h"
#include "chat/ChatModels.h"
#include "core/TimeContext.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief Staff chat: the conversations and their messages, loaded when the screen opens and kept
/// current by the dashboard's live chat events; sending, and the chat's own sign-in when no session
/// is held or it has expired. No typed message is ever lost or misrouted: each conversation keeps its
/// own draft while the screen is open, and a send that fails gives its text back to the draft of the
/// conversation it was sent in, ahead of anything typed there since.
class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    /// The dashboard's ChatEventStream.
    Q_PROPERTY(QObject *events READ events WRITE setEvents NOTIFY eventsChanged)
    /// A colleague's shown or login name: their conversation opens once the list has arrived.
    Q_PROPERTY(QString openWith READ openWith WRITE setOpenWith NOTIFY openWithChanged)
    Q_PROPERTY(ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    /// The open conversation's row, -1 for none.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedIsEveryone READ selectedIsEveryone NOTIFY selectionChanged)
    /// The conversation list has arrived (until then it shows as loading).
    Q_PROPERTY(bool usersLoaded READ usersLoaded NOTIFY usersChanged)
    Q_PROPERTY(bool needsLogin READ needsLogin NOTIFY stateChanged)
    Q_PROPERTY(bool loginBusy READ loginBusy NOTIFY stateChanged)
    Q_PROPERTY(QString loginError READ loginError NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    /// The open conversation's draft: what its message field holds.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    /// The sign-in overlay's names: each {userName, displayName, label}, the label being the name as
    /// shown, or the user name when the shown name is empty.
    Q_PROPERTY(QVariantList loginUsers READ loginUsers NOTIFY loginUsersChanged)
    Q_PROPERTY(int loginUserIndex READ loginUserIndex WRITE setLoginUserIndex NOTIFY loginUserChanged)
    /// The emoji panel's 40 emoji, in order.
    Q_PROPERTY(QStringList emoji READ emoji CONSTANT)

  public:
    explicit ChatController(QObject *parent = nullptr);
    ~ChatController() override;

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] QObject *events() const { return m_events; }
    void setEvents(QObject *events);
    [[nodiscard]] QString openWith() const { return m_openWith; }
    void setOpenWith(const QString &name);
    [[nodiscard]] ConversationListModel *conversations() { return &m_conversations; }
    [[nodiscard]] MessageListModel *messages() { return &m_visible; }
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] QString selectedName() const { return m_selected ? m_selected->displayName : QString(); }
    [[nodiscard]] bool selectedIsEveryone() const { return m_selected && m_selected->isEveryone(); }
    [[nodiscard]] bool usersLoaded() const { return !m_users.isEmpty(); }
    [[nodiscard]] bool needsLogin() const { return m_needsLogin; }
    [[nodiscard]] bool loginBusy() const { return m_loginBusy; }
    [[nodiscard]] QString loginError() const { return m_loginError; }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] QString draft() const;
    void setDraft(const QString &text);
    [[nodiscard]] QVariantList loginUsers() const;
    [[nodiscard]] int loginUserIndex() const { return m_loginUserIndex; }
    void setLoginUserIndex(int index);
    [[nodiscard]] const QMap<qint64, int> &unread() const { return m_unread; }
    [[nodiscard]] const QList<ChatData::ChatMessage> &allMessages() const { return m_messages; }

    /// For a controller built in C++; one built by QML takes its engine's. Set before open().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// The screen opened: load, then listen to the live chat events.
    Q_INVOKABLE void open();
    /// The screen closed: stop listening; what ends later changes nothing.
    Q_INVOKABLE void close();
    /// Opens the conversation at this row of the conversation list.
    Q_INVOKABLE void select(int row);
    /// The top bar's "Back" with a conversation open: back to the placeholder.
    Q_INVOKABLE void closeConversation();
    /// Puts the emoji in the message field (a text input) in place of its selection, or at the end
    /// of its text when it has never held a caret, and leaves the caret just after it.
    Q_INVOKABLE void insertEmoji(QObject *field, const QString &emoji, bool fieldTouched) const;
    [[nodiscard]] QStringList emoji() const { return ChatData::emojiList(); }
    /// A name chosen in the overlay's drop-down: the last error goes.
    Q_INVOKABLE void chooseLoginUser(int index);
    /// The overlay's "Sign in" with the PIN typed.
    Q_INVOKABLE void submitLogin(const QString &pin);
    /// Sends the text typed; false when nothing was sent (blank, or a send under way), so the field
    /// keeps it. On true the field empties; a failure gives the text back to its conversation's
    /// draft and says so through sendFailed().
    Q_INVOKABLE bool send(const QString &text);

    QCoro::Task<> loadPrefsAndData();
    QCoro::Task<> fetchAllHistory();
    QCoro::Task<> fetchUsers();
    QCoro::Task<> fetchLoginUsers();
    void onChatEvent(const QByteArray &json);
    void onSessionExpired();
    void applyFilter();
    void updateUnreadCounts();

  Q_SIGNALS:
    void serverUrlChanged();
    void eventsChanged();
    void openWithChanged();
    void selectionChanged();
    void usersChanged();
    void stateChanged();
    void loginUsersChanged();
    void loginUserChanged();
    /// A failed send: its text is back in its conversation's draft; the notice says where.
    void sendFailed(const QString &notice);
    /// The open conversation's draft changed from here (another conversation opened, a text given
    /// back): the field shows it.
    void draftChanged();
    /// The message list scrolls to its end after the next frame.
    void scrollToBottom();
    /// The sign-in overlay succeeded: its PIN field empties.
    void signedIn();
    /// The opening load, a sign-in or a send has done all it does.
    void loadFinished();
    void loginFinished();
    void sendFinished();

  private:
    QCoro::Task<> _send(QString text);
    QCoro::Task<> _submitLogin(QString pin);
    [[nodiscard]] ChatData::Me me() const { return {m_myUsername, m_myUserId}; }
    [[nodiscard]] QDateTime now() const { return m_time.now(); }
    void setState(bool needsLogin, bool loginBusy, const QString &loginError, bool sending);
    /// Redraws previews, counters and the open conversation's mark.
    void refreshConversations();
    QCoro::Task<> loadChat();
    [[nodiscard]] class PagingApi api() const;
    /// Holds the message once; shown at once when it belongs to the open conversation.
    void takeMessage(const ChatData::ChatMessage &message);
    /// A failed send's text back at the front of its conversation's draft, and the notice.
    void giveBack(const ChatData::ChatUser &to, const QString &text, const QString &reason);

    QString m_serverUrl;
    QPointer<QObject> m_events;
    QString m_openWith;
    QMetaObject::Connection m_subscription;
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    ConversationListModel m_conversations;
    MessageListModel m_visible;
    QList<ChatData::ChatUser> m_users;
    std::optional<ChatData::ChatUser> m_selected;
    QList<ChatData::ChatMessage> m_messages;
    QMap<qint64, int> m_unread;
    QString m_myUsername;
    qint64 m_myUserId = -1;
    QString m_sessionToken;
    bool m_needsLogin = false;
    QList<ChatData::ChatUser> m_loginUsers;
    int m_loginUserIndex = -1;
    bool m_loginBusy = false;
    QString m_loginError;
    bool m_sending = false;
    bool m_open = false;
    QHash<qint64, QString> m_drafts; // by conversation: the colleague's id, -1 for "Everyone"
};
