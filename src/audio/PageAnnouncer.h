#pragma once

#include <QPointer>
#include <QString>

/// @brief How a page is heard: the alert type's tone, queued by its priority, then "{type}, {room}"
/// spoken once the tone queue has run dry. The real one is the process's tone queue and speech;
/// tests install a recorder instead.
class PageAnnouncer {
  public:
    virtual ~PageAnnouncer();

    /// The installed announcer, or the one that sounds through the speakers.
    static PageAnnouncer &current();
    /// Makes this the current announcer (nullptr: the real one again).
    static void install(PageAnnouncer *announcer);

    /// Queues the tone and returns at once; nothing is spoken if `owner` is gone by the time the
    /// queue runs dry (a dashboard closed meanwhile).
    virtual void announce(const QString &type, const QString &room, QPointer<const QObject> owner);
    /// A page nobody has answered, raised again: its tone one volume step louder, then "Still
    /// waiting: {type} in {room}".
    virtual void announceEscalation(const QString &type, const QString &room, QPointer<const QObject> owner);
    /// Someone is coming to this PC's room: a soft chime, then "{name} is on the way".
    virtual void announceResponse(const QString &name, QPointer<const QObject> owner);
};
