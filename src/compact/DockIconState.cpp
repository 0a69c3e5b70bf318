/*
 * Turns changes of the leading page colour into a single flash and a bubble that a timer closes
 * again. setAlertColor drives this: it compares the colour with the last one announced and starts
 * the single-shot timer, whose timeout clears the bubble.
 */
#include "compact/DockIconState.h"

#include "ui/QmlTimeContext.h"

DockIconState::DockIconState(QObject *parent) : QObject(parent) {
    m_bubbleTimer.setSingleShot(true);
    connect(&m_bubbleTimer, &QTimer::timeout, this, [this] { setBubble(false); });
}

// The source set from C++ is a plain pointer, not owned, so it must outlive this object.
const TimeContext &DockIconState::time() const {
    return m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
}

void DockIconState::setAlertColor(const QColor &color) {
    // An invalid or fully transparent colour: no page waits.
    const QColor next = color.isValid() && color.alpha() > 0 ? color : QColor();
    if (next != m_color) {
        m_color = next;
        Q_EMIT alertColorChanged();
    }
    if (!m_color.isValid()) {
        // Forgetting the colour lets it announce itself again: red, none, red flashes twice, but
        // red, red only once.
        m_lastSeen = QColor();
        m_bubbleTimer.stop();
        setBubble(false);
    } else if (m_color != m_lastSeen) {
        // Each new leading colour flashes once and shows the bubble; the same colour again does not.
        m_lastSeen = m_color;
        Q_EMIT flash();
        setBubble(true);
        // Starting a running timer restarts it, so a second colour gets the bubble's full time.
        m_bubbleTimer.start(time().timings.dockBubble);
    }
}

void DockIconState::setAlertRoom(const QString &room) {
    if (room == m_room)
        return;
    m_room = room;
    Q_EMIT alertRoomChanged();
}

void DockIconState::setNotesHover(bool on) {
    if (on == m_notesHover)
        return;
    m_notesHover = on;
    Q_EMIT notesHoverChanged();
}

void DockIconState::setBubble(bool on) {
    if (on == m_bubble)
        return;
    m_bubble = on;
    Q_EMIT alertBubbleChanged();
}
