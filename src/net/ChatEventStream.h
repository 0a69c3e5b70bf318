#pragma once

#include <QByteArray>
#include <QObject>

/// @brief The chat's live events as the dashboard receives them ("CHAT_MESSAGE" and "CHAT", each
/// as its JSON text), for any number of listeners. Nothing is kept: a listener sees only what
/// arrives while it listens. The other way, the chat says when its own sign-in renewed the session.
class ChatEventStream : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    void publish(const QByteArray &json) { Q_EMIT event(json); }
    void announceSignIn() { Q_EMIT signedIn(); }

  Q_SIGNALS:
    void event(const QByteArray &json);
    /// The chat signed in again: the session in the keychain is new.
    void signedIn();
};
