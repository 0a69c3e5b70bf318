#pragma once

#include "core/TimeContext.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// @brief What the dock icon shows besides its drawing: the flash and the alert bubble on each new
/// leading page colour, and the notes bubble while the pointer is over the notes badge.
class DockIconState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The colour of the first waiting page; invalid when none waits.
    Q_PROPERTY(QColor alertColor READ alertColor WRITE setAlertColor NOTIFY alertColorChanged)
    /// That page's room ("" when none).
    Q_PROPERTY(QString alertRoom READ alertRoom WRITE setAlertRoom NOTIFY alertRoomChanged)
    Q_PROPERTY(bool alertBubble READ alertBubble NOTIFY alertBubbleChanged)
    /// The alert bubble's text: the room, or "Alert".
    Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY alertRoomChanged)
    Q_PROPERTY(bool notesHover READ notesHover WRITE setNotesHover NOTIFY notesHoverChanged)

  public:
    explicit DockIconState(QObject *parent = nullptr);

    /// The clock and timings for a state built in C++ (one built by QML takes its engine's).
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    [[nodiscard]] QColor alertColor() const { return m_color; }
    void setAlertColor(const QColor &color);
    [[nodiscard]] QString alertRoom() const { return m_room; }
    void setAlertRoom(const QString &room);
    [[nodiscard]] bool alertBubble() const { return m_bubble; }
    [[nodiscard]] QString bubbleText() const { return m_room.isEmpty() ? QStringLiteral("Alert") : m_room; }
    [[nodiscard]] bool notesHover() const { return m_notesHover; }
    void setNotesHover(bool on);

  Q_SIGNALS:
    void alertColorChanged();
    void alertRoomChanged();
    void alertBubbleChanged();
    void notesHoverChanged();
    /// A new leading colour: the disc flashes once.
    void flash();

  private:
    void setBubble(bool on);
    [[nodiscard]] const TimeContext &time() const;

    const TimeContext *m_timeSource = nullptr;
    QColor m_color;
    QColor m_lastSeen;
    QString m_room;
    bool m_bubble = false;
    bool m_notesHover = false;
    QTimer m_bubbleTimer;
};
