/*
 * Runs the chat screen: it loads colleagues and history, takes live messages from the event
 * stream, sends, and asks for a new sign-in when the session has expired. Messages from history,
 * live events and send answers meet in one store, from which the open conversation, the unread
 * counts and the conversation list are derived. Network work runs in coroutines that may outlast
 * the screen, so after a wait they check that the controller still exists and is open before going
 * on. open() must come before any loading and close() ends it, while drafts are kept per
 * conversation.
 */
#include "chat/ChatController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Spawn.h"
#include "net/ChatEventStream.h"
#include "net/PagingApi.h"
#include "session/SignInExchange.h"
#include "ui/QmlTimeContext.h"

using namespace ChatData;

ChatController::ChatController(QObject *parent) : QObject(parent) {}

// Builds a new client for each request, so a changed server URL or a renewed session applies from
// the next request on.
PagingApi ChatController::api() const {
    PagingApi api(m_serverUrl, m_time.timings);
    // The session this screen holds, which its own sign-in may have renewed.
    if (!m_sessionToken.isEmpty())
        api.useSession(m_sessionToken);
    return api;
}

ChatController::~ChatController() {
    QObject::disconnect(m_subscription);
}

void ChatController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

void ChatController::setEvents(QObject *events) {
    if (events == m_events)
        return;
    m_events = events;
    Q_EMIT eventsChanged();
}

void ChatController::setOpenWith(const QString &name) {
    if (name == m_openWith)
        return;
    m_openWith = name;
    Q_EMIT openWithChanged();
}

// The selection is a copy of the user, not a row number. It can outlive a reload of the list, and
// gives -1 when the new list no longer holds that user.
int ChatController::selectedIndex() const {
    if (!m_selected)
        return -1;
    const qsizetype row = m_users.indexOf(*m_selected);
    return int(row);
}

QVariantList ChatController::loginUsers() const {
    QVariantList out;
    for (const ChatUser &u : m_loginUsers)
        out << QVariantMap{{QStringLiteral("userName"), u.userName},
                           {QStringLiteral("displayName"), u.displayName},
                           {QStringLiteral("label"), u.displayName.isEmpty() ? u.userName : u.displayName}};
    return out;
}

QString ChatController::draft() const {
    return m_selected ? m_drafts.value(m_selected->id) : QString();
}

// Drafts are stored under the colleague's id, so switching conversations keeps each one. With no
// conversation open the text has no owner and is dropped.
void ChatController::setDraft(const QString &text) {
    if (!m_selected || draft() == text)
        return;
    m_drafts.insert(m_selected->id, text);
    // The field already shows it: no draftChanged, which would set its text again.
}

void ChatController::setLoginUserIndex(int index) {
    if (index == m_loginUserIndex)
        return;
    m_loginUserIndex = index;
    Q_EMIT loginUserChanged();
}

// The four values share one signal. Callers pass the current members for those they leave alone,
// and a call that changes nothing emits nothing.
void ChatController::setState(bool needsLogin, bool loginBusy, const QString &loginError, bool sending) {
    if (needsLogin == m_needsLogin && loginBusy == m_loginBusy && loginError == m_loginError &&
        sending == m_sending)
        return;
    m_needsLogin = needsLogin;
    m_loginBusy = loginBusy;
    m_loginError = loginError;
    m_sending = sending;
    Q_EMIT stateChanged();
}

void ChatController::open() {
    // The timings must be in place before the first request, because api() and the deadlines read
    // them from m_time.
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    // Set before the load starts, since the coroutines give up when they find the screen closed.
    m_open = true;
    spawn(loadPrefsAndData());
    // Without a ChatEventStream in m_events the cast gives null: chat still loads, but no live
    // messages arrive. m_subscription holds one connection, so each open() is to be paired with a
    // close().
    if (auto *stream = qobject_cast<ChatEventStream *>(m_events.data()))
        m_subscription = connect(stream, &ChatEventStream::event, this, &ChatController::onChatEvent);
}

void ChatController::close() {
    m_open = false;
    QObject::disconnect(m_subscription);
}

QCoro::Task<> ChatController::loadPrefsAndData() {
    // Turns null when the controller is destroyed. It lives in the coroutine, so it can be tested
    // after a wait when the members can no longer be touched.
    QPointer<ChatController> self(this);
    const Preferences &prefs = Preferences::instance();
    m_myUsername = prefs.getString(PrefKeys::username);
    m_myUserId = prefs.getInt(PrefKeys::userId, -1);
    const QString token = co_await SecretStore::instance().read(PrefKeys::sessionToken);
    if (!self || !m_open)
        co_return;
    m_sessionToken = token;
    // All three are needed to go straight to the chat. A user id that was never stored reads as -1
    // and leads to the sign-in list instead.
    if (!m_myUsername.isEmpty() && m_myUserId > 0 && !m_sessionToken.isEmpty()) {
        co_await loadChat();
    } else {
        setState(true, m_loginBusy, m_loginError, m_sending);
        co_await fetchLoginUsers();
    }
    if (self)
        Q_EMIT loadFinished();
}

QCoro::Task<> ChatController::loadChat() {
    // Both requests are on their way before either answer is awaited.
    QCoro::Task<> users = fetchUsers();
    // A QCoro task starts running when it is called, not when it is awaited, so this request does
    // not wait for the users to arrive.
    QCoro::Task<> history = fetchAllHistory();
    co_await std::move(users);
    co_await std::move(history);
}

QCoro::Task<> ChatController::fetchAllHistory() {
    if (m_sessionToken.isEmpty())
        co_return;
    QPointer<ChatController> self(this);
    const HttpResponse answer = co_await api().chatHistory(200);
    if (!self || !m_open)
        co_return;
    // An expired session is the one failure acted on here. After any other refusal the messages
    // already held stay on show.
    if (answer.status == 401) {
        onSessionExpired();
        co_return;
    }
    if (answer.status != 200)
        co_return;
    try {
        // A line that came live while this loaded stays, once.
        m_messages = mergeHistory(readHistory(parseJsonBody(answer.body), now()), m_messages);
    } catch (const WireError &) {
        co_return; // nothing changes, nothing is shown
    }
    updateUnreadCounts();
    applyFilter();
}

QCoro::Task<> ChatController::fetchUsers() {
    QPointer<ChatController> self(this);
    // A refused request is dropped here, even a 401. The history request that loadChat starts
    // alongside is the one that reacts to an expired session.
    const HttpResponse answer = co_await api().users(m_time.timings.chatDeadline);
    if (!self || !m_open || answer.status != 200)
        co_return;
    // Everyone is put first and so is row 0. The list is built aside, so an unreadable answer
    // leaves the old one in place.
    QList<ChatUser> users{ChatUser::everyone()};
    try {
        // A colleague without an id of their own cannot be written to alone: a message to id 0 would
        // go to everyone.
        for (const ChatUser &u : readUsers(parseJsonBody(answer.body)))
            if (u.id > 0 && !sameName(u.userName, m_myUsername))
                users << u;
    } catch (const WireError &) {
        co_return;
    }
    // The same colleague may move to another row, say from 2 to 3 when someone is added above.
    // Views hear of the new list first and then of the changed index.
    const int before = selectedIndex();
    m_users = users;
    m_conversations.setUsers(m_users);
    refreshConversations();
    Q_EMIT usersChanged();
    if (selectedIndex() != before)
        Q_EMIT selectionChanged();
    // Opened for one colleague (a notification's Reply): their conversation, once.
    if (!m_openWith.isEmpty() && !m_selected) {
        // Starts at 1 to skip Everyone. The name is cleared on a match, so a later reload does not
        // open the conversation again; without a match it stays and the next load tries once more.
        for (int row = 1; row < m_users.size(); ++row) {
            if (sameName(m_users.at(row).displayName, m_openWith) ||
                sameName(m_users.at(row).userName, m_openWith)) {
                m_openWith.clear();
                select(row);
                break;
            }
        }
    }
}

QCoro::Task<> ChatController::fetchLoginUsers() {
    QPointer<ChatController> self(this);
    const HttpResponse answer = co_await api().users(m_time.timings.chatDeadline);
    if (!self || !m_open || answer.status != 200)
        co_return;
    QList<ChatUser> named;
    try {
        // Unlike the chat list, this one keeps the user's own name, and drops entries without a
        // user name because signing in needs it.
        for (const ChatUser &u : readUsers(parseJsonBody(answer.body)))
            if (!u.userName.isEmpty())
                named << u;
    } catch (const WireError &) {
        co_return;
    }
    m_loginUsers = named;
    // A choice beyond the end of a shorter list is withdrawn: with 4 users, index 4 becomes -1 and
    // the user has to pick again.
    if (m_loginUserIndex >= m_loginUsers.size())
        setLoginUserIndex(-1);
    Q_EMIT loginUsersChanged();
}

void ChatController::select(int row) {
    if (row < 0 || row >= m_users.size())
        return;
    m_selected = m_users.at(row);
    // The unread count goes before the refresh, which hands m_unread to the conversation list; the
    // other way round the old badge would remain.
    m_unread.remove(m_selected->id);
    refreshConversations();
    Q_EMIT selectionChanged();
    Q_EMIT draftChanged();
    applyFilter();
}

void ChatController::closeConversation() {
    if (!m_selected)
        return;
    m_selected.reset();
    // Emptied here directly, because applyFilter() does nothing once no conversation is selected.
    m_visible.setMessages({}, m_myUsername);
    refreshConversations();
    Q_EMIT selectionChanged();
    Q_EMIT draftChanged();
}

void ChatController::insertEmoji(QObject *field, const QString &emoji, bool fieldTouched) const {
    if (!field)
        return;
    // A field the user has not been in passes -1 for both ends, in place of whatever selection it
    // reports.
    const int start = fieldTouched ? field->property("selectionStart").toInt() : -1;
    const int end = fieldTouched ? field->property("selectionEnd").toInt() : -1;
    const Insertion result = ChatData::insertEmoji(field->property("text").toString(), start, end, emoji);
    // The text is set before the caret, which may lie beyond the end of the old text.
    field->setProperty("text", result.text);
    field->setProperty("cursorPosition", result.caret);
}

void ChatController::applyFilter() {
    if (!m_selected)
        return;
    m_visible.setMessages(conversation(m_messages, *m_selected, me()), m_myUsername);
    Q_EMIT scrollToBottom();
}

void ChatController::updateUnreadCounts() {
    // Counted anew from all held messages rather than added up, so repeated calls give the same
    // numbers.
    m_unread = unreadCounts(m_messages, m_users, me());
    refreshConversations();
}

void ChatController::refreshConversations() {
    m_conversations.setState(m_messages, m_unread, m_selected, me());
}

void ChatController::onChatEvent(const QByteArray &json) {
    if (!m_open)
        return;
    ChatMessage message;
    // Qt does not support exceptions leaving a slot, so an event that cannot be read is caught and
    // dropped here.
    try {
        const Json event = parseJsonBody(json);
        // value() throws on anything but an object, hence the test before it. An object without
        // "event" yields null, which differs from "CHAT" and is ignored like other kinds of event.
        if (!event.is_object() || event.value("event", Json()) != "CHAT")
            return;
        message = ChatMessage::fromEvent(event, now());
    } catch (const WireError &) {
        return;
    } catch (const Json::exception &) {
        return;
    }
    takeMessage(message);
}

// Live events and send answers both come through here, so whichever arrives first is shown and the
// other is recognised as held.
void ChatController::takeMessage(const ChatMessage &message) {
    if (!addMessage(m_messages, message))
        return; // held already: the send's answer and its live copy are one message
    if (m_selected && belongs(message, *m_selected, me())) {
        m_visible.append(message); // at the end, even when older: its place comes with the next filter
        refreshConversations();
        Q_EMIT scrollToBottom();
    } else {
        updateUnreadCounts();
    }
}

void ChatController::onSessionExpired() {
    if (m_needsLogin)
        return; // a second 401 in a row changes nothing
    // Cleared before the user list is fetched below, so that request no longer carries the expired
    // token.
    m_sessionToken.clear();
    spawn(SecretStore::instance().remove(PrefKeys::sessionToken));
    // Setting needsLogin is what makes the guard above work: if the history and a send both answer
    // 401, the second neither repeats the message nor fetches the list again.
    setState(true, m_loginBusy, QStringLiteral("Session expired — please sign in again."), m_sending);
    spawn(fetchLoginUsers());
}

void ChatController::chooseLoginUser(int index) {
    if (m_loginBusy)
        return;
    setLoginUserIndex(index);
    // Picking a name also clears the error left by the last attempt.
    setState(m_needsLogin, m_loginBusy, QString(), m_sending);
}

void ChatController::submitLogin(const QString &pin) {
    // _submitLogin sets the busy flag before its first wait, so a second tap on the button already
    // finds it set.
    if (m_loginBusy)
        return;
    spawn(_submitLogin(pin));
}

// The PIN is taken by value because the caller's string may be gone by the time the coroutine
// resumes.
QCoro::Task<> ChatController::_submitLogin(QString pin) {
    QPointer<ChatController> self(this);
    // Captures the bare this pointer, so it may be called before the first wait or after self has
    // been checked, not in between.
    const auto finish = [this](const QString &error) {
        setState(m_needsLogin, false, error, m_sending);
        Q_EMIT loginFinished();
    };
    if (m_loginUserIndex < 0 || m_loginUserIndex >= m_loginUsers.size()) {
        finish(QStringLiteral("Select your name from the list."));
        co_return;
    }
    const QString trimmed = pin.trimmed();
    if (trimmed.isEmpty()) {
        finish(QStringLiteral("Enter your PIN."));
        co_return;
    }
    // A copy, since the list may be replaced while the sign-in is under way.
    const ChatUser picked = m_loginUsers.at(m_loginUserIndex);
    setState(m_needsLogin, true, QString(), m_sending);

    // The overlay signs in without a room: the PC's room stays as the sign-in screen stored it.
    PagingApi server = api();
    std::optional<SignInExchange::PcRoom> noRoom;
    const SignInExchange::Outcome outcome =
        co_await SignInExchange::signIn(std::move(server), picked.userName, trimmed, picked.displayName,
                                        std::move(noRoom), m_time.timings.chatDeadline);
    if (!self || !m_open)
        co_return;
    if (!outcome.signedIn()) {
        finish(outcome.failure);
        co_return;
    }
    const QString token = co_await PagingApi::sessionToken();
    if (!self || !m_open)
        co_return;
    m_sessionToken = token;
    // Compared before m_myUserId is overwritten below. If user 7 signs in again the messages stay
    // and are merged with the history; if user 9 follows user 7 they are cleared.
    if (outcome.userId != m_myUserId)
        m_messages.clear(); // someone else's lines are not this user's to read
    m_myUsername = outcome.username;
    m_myUserId = outcome.userId;
    // needsLogin must be off before loadChat(), or onSessionExpired() would return at its guard
    // and a 401 to the new session would go unnoticed.
    setState(false, false, QString(), m_sending);
    Q_EMIT signedIn();
    if (auto *stream = qobject_cast<ChatEventStream *>(m_events.data()))
        stream->announceSignIn();
    // signedIn goes out before this load, loginFinished after it, so the latter also means that
    // both requests have ended.
    co_await loadChat();
    if (self)
        Q_EMIT loginFinished();
}

// True means the text was accepted for sending, not delivered; the outcome follows by signal.
// Blank text, or a send still in progress, gives false and the caller keeps its text.
bool ChatController::send(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_sending)
        return false;
    setState(m_needsLogin, m_loginBusy, m_loginError, true);
    spawn(_send(trimmed));
    return true;
}

QCoro::Task<> ChatController::_send(QString text) {
    QPointer<ChatController> self(this);
    // The conversation this was typed in, whichever is open when the answer comes.
    const ChatUser to = m_selected.value_or(ChatUser::everyone());
    // Stays empty for Everyone, so the request names no recipient.
    std::optional<qint64> recipient;
    if (!to.isEveryone())
        recipient = to.id;
    const HttpResponse answer = co_await api().chatSend(text, recipient);
    if (!self || !m_open)
        co_return;
    // Tested ahead of the general refusal below, which would also match 401 and never ask for a
    // new sign-in.
    if (answer.status == 401) {
        giveBack(to, text, QStringLiteral("Session expired — sign in again; "));
        onSessionExpired();
    } else if (answer.status >= 400) {
        // The server's reason when it gives one ("A message needs 1 to 2000 characters").
        const QString reason = PagingApi::refusalDetail(answer);
        giveBack(to, text,
                 reason.isEmpty() ? QStringLiteral("Could not send (%1) — ").arg(answer.status)
                                  : QStringLiteral("Could not send: %1 — ").arg(reason));
    } else if (!answer.answered()) {
        giveBack(to, text, QStringLiteral("Failed to send — check your connection; "));
    } else {
        // Sent: the stored message shows now, and its live copy, when it comes, is the same one.
        try {
            const ChatMessage sent = ChatMessage::fromJson(parseJsonBody(answer.body), now());
            // An answer without an id or a text is not added to the store.
            if (sent.id && !sent.message.isEmpty())
                takeMessage(sent);
        } catch (const WireError &) {
            // an answer without the message: the live copy shows it
        }
    }
    // m_needsLogin is read at this point, so a sign-in request just raised by onSessionExpired()
    // is kept.
    setState(m_needsLogin, m_loginBusy, m_loginError, false);
    Q_EMIT sendFinished();
}

void ChatController::giveBack(const ChatUser &to, const QString &text, const QString &reason) {
    // reason: what went wrong, with its separator ("Could not send (500) — ").
    // At the front of the draft, so nothing typed since is replaced.
    const QString typedSince = m_drafts.value(to.id);
    // If "Hello" failed and "Are you there?" was typed meanwhile, the draft becomes "Hello", a
    // line break, then "Are you there?".
    m_drafts.insert(to.id, typedSince.isEmpty() ? text : text + QLatin1Char('\n') + typedSince);
    // The field needs telling only if this conversation is open; otherwise the draft appears when
    // it is next selected.
    if (m_selected && m_selected->id == to.id)
        Q_EMIT draftChanged();
    const QString where = to.isEveryone() ? QStringLiteral("Everyone") : to.displayName;
    // Reason and ending make one sentence, such as "Could not send (500) — your message to
    // Everyone was kept."
    Q_EMIT sendFailed(QStringLiteral("%1your message to %2 was kept.").arg(reason, where));
}
