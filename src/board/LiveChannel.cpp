#include "board/LiveChannel.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Spawn.h"
#include "core/ThrowTrace.h"
#include "net/PagingApi.h"

#include <QCoroTimer>
#include <QDebug>
#include <QHostInfo>
#include <QPointer>
#include <QScopeGuard>

LiveChannel::LiveChannel(QString baseUrl, BoardState &board, const TimeContext &time, QObject *parent)
    : QObject(parent), m_board(board), m_time(time), m_link(std::move(baseUrl), time) {
    connect(&m_link, &LiveLink::connectedChanged, this, &LiveChannel::connectedChanged);
    connect(&m_link, &LiveLink::reconnectAttemptsChanged, this, &LiveChannel::reconnectAttemptsChanged);
    connect(&m_link, &LiveLink::frameSent, this, &LiveChannel::frameSent);
    connect(&m_link, &LiveLink::linkUp, this, &LiveChannel::linkUp);
    // While the link is down the session is read again: the chat's own sign-in may have renewed it,
    // and a handshake with an ended session would never be answered.
    connect(&m_link, &LiveLink::linkDown, this, [this] {
        Q_EMIT linkDown();
        m_sessionLoaded = false;
        spawn(loadSession());
    });
    connect(&m_link, &LiveLink::sessionRefused, this, &LiveChannel::sessionEnded);
    connect(&m_link, &LiveLink::certificateRefused, this, &LiveChannel::certificateRefused);
    m_link.setReconnectGate([this] {
        if (!m_sessionLoaded && m_wanted == Wanted::Nothing)
            m_wanted = Wanted::Connect;
        return m_sessionLoaded;
    });
    m_link.setEventHandler([this](const QString &event, const Json &message) { onEvent(event, message); });
    spawn(loadSession());
}

QCoro::Task<> LiveChannel::loadSession() {
    QPointer<LiveChannel> self(this);
    const QString token = co_await PagingApi::sessionToken();
    if (!self)
        co_return;
    // The token is set before any waiting connect is carried out, because the handshake carries
    // it.
    m_link.setSessionToken(token);
    m_sessionLoaded = true;
    if (!m_link.isOpen()) // closed meanwhile
        m_wanted = Wanted::Nothing;
    if (m_wanted == Wanted::Connect)
        m_link.connectLink();
    else if (m_wanted == Wanted::Retry)
        m_link.retryNow();
    m_wanted = Wanted::Nothing;
}

void LiveChannel::connectLink() {
    if (m_sessionLoaded)
        m_link.connectLink();
    else if (m_wanted == Wanted::Nothing)
        m_wanted = Wanted::Connect;
}

// Retry replaces a waiting Connect, while connectLink() never replaces a Retry. Pressing Retry
// during the read thus still ends in the link's retryNow().
void LiveChannel::retryNow() {
    if (m_sessionLoaded)
        m_link.retryNow();
    else
        m_wanted = Wanted::Retry;
}

LiveChannel::~LiveChannel() {
    m_link.close();
}

void LiveChannel::onEvent(const QString &event, const Json &message) {
    try {
        // If this throws, the event's remaining effects are skipped, but the redraw below still
        // happens because the board may be partly changed.
        carryOut(BoardReducer::apply(m_board, event, message, {m_time.now(), m_link.deviceId()}));
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Mendora: WS handler error for \"%1\": %2\n%3")
                                  .arg(event, QString::fromUtf8(e.what()), ThrowTrace::lastThrowStack());
    }
    Q_EMIT boardChanged(); // one redraw per event, whatever part of it applied
}

void LiveChannel::carryOut(const BoardReducer::Effects &fx) {
    if (fx.registerDevice)
        spawn(sendRegister(m_link.generation()));
    Q_EMIT effectsDue(fx);
    if (fx.chatEvent)
        Q_EMIT chatEvent(*fx.chatEvent);
    if (fx.chatToDecide)
        spawn(chatToastForMe(*fx.chatToDecide)); // runs after this event's redraw
    if (fx.updateOffer) {
        // Stored before the signal, since the dashboard's handler reads it back through
        // updateOffer().
        m_updateOffer = *fx.updateOffer;
        Q_EMIT updateOfferChanged();
    }
}

// m_sessionLoaded stays as it is, so connecting isn't held up meanwhile. The REGISTER reads the
// token itself and needn't wait for loadSession().
void LiveChannel::registerAgain() {
    spawn(loadSession());
    if (m_link.connected())
        spawn(sendRegister(m_link.generation()));
}

// Without a socket the line is dropped, not queued. A device id wins over a user id: with both
// set, just to_device_id is sent.
void LiveChannel::sendChatMessage(const QString &content, const ChatReplyTarget &to) {
    if (!m_link.hasSocket())
        return;
    Json message = Json::object();
    message["event"] = "CHAT_MESSAGE";
    message["content"] = content.trimmed().toStdString();
    // Naming neither a device nor a colleague is what sends a line to everyone.
    if (!to.deviceId.isEmpty())
        message["to_device_id"] = to.deviceId.toStdString();
    else if (to.userId > 0)
        message["recipient_user_id"] = to.userId;
    m_link.send(message);
}

QCoro::Task<> LiveChannel::sendRegister(int generation) {
    QPointer<LiveChannel> self(this);
    ++m_registering;
    // Counted down however this ends, the channel gone included.
    const auto done = qScopeGuard([self] {
        if (self)
            --self->m_registering;
    });
    const qint64 userId = Preferences::instance().getInt(PrefKeys::userId, -1);
    const QString token = co_await SecretStore::instance().read(PrefKeys::sessionToken);
    // The token read may outlast the connection. A REGISTER begun in generation 3 is dropped if
    // the link has reached 4 by now.
    if (!self || generation != m_link.generation())
        co_return;
    const QString host = QHostInfo::localHostName();
    Json message = Json::object();
    message["event"] = "REGISTER";
    message["device_id"] = m_link.deviceId().value_or(QStringLiteral("unknown")).toStdString();
    message["device_name"] = (host.isEmpty() ? QStringLiteral("Mendora Client") : host).toStdString();
    message["room_name"] = "";
    if (userId > 0)
        message["user_id"] = userId;
    if (!token.isEmpty())
        message["token"] = token.toStdString();
    m_link.send(message);
}

// The message is taken by value, because the effects it comes from are gone by the time the wait
// ends.
QCoro::Task<> LiveChannel::chatToastForMe(Json message) {
    QPointer<LiveChannel> self(this);
    QTimer afterRedraw;
    // A zero timeout fires on the next pass of the event loop, after onEvent() has emitted
    // boardChanged.
    afterRedraw.start(0);
    co_await afterRedraw;
    if (!self || !m_link.isOpen())
        co_return;
    try {
        const Preferences &prefs = Preferences::instance();
        if (const auto toast = BoardReducer::chatToastFor(message, prefs.getString(PrefKeys::username),
                                                          prefs.getInt(PrefKeys::userId, -1)))
            Q_EMIT chatToastDue(*toast);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Mendora: CHAT toast error:" << e.what();
    }
    Q_EMIT chatToastDecided();
}
