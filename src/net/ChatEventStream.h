#pragma once

#include <QByteArray>
#include <QObject>

/// @brief The chat's live events as the dashboard receives them ("CHAT_MESSAGE" and "CHAT", each
/// as its JSON text), for any number of listeners. Nothing is kept: a listener sees only what
/// arrives while it listens.
class ChatEventStream : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    void publish(const QByteArray &json) { Q_EMIT event(json); }

  Q_SIGNALS:
    void event(const QByteArray &json);
};
