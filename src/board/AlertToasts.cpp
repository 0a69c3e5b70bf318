/*
 * Keeps the two toast slots and hides each when its own single-shot timer runs out. Showing stores
 * the content before turning the flag on, so the one change signal finds the new values; hiding
 * only turns the flag off. After close, show and dismiss calls alter no content and send no
 * signal.
 */
#include "board/AlertToasts.h"

#include "domain/BoardFormat.h"

AlertToasts::AlertToasts(const TimeContext &time, QObject *parent) : QObject(parent), m_time(time) {
    m_alertTimer.setSingleShot(true);
    m_chatTimer.setSingleShot(true);
    connect(&m_alertTimer, &QTimer::timeout, this, [this] {
        if (m_open)
            setAlertVisible(false);
    });
    connect(&m_chatTimer, &QTimer::timeout, this, [this] {
        if (m_open)
            setChatVisible(false);
    });
}

QString AlertToasts::alertRoomIcon() const {
    return BoardFormat::roomIconFor(m_room.name);
}

void AlertToasts::setAlertVisible(bool on) {
    m_alertVisible = on;
    Q_EMIT alertChanged();
}

void AlertToasts::setChatVisible(bool on) {
    m_chatVisible = on;
    Q_EMIT chatChanged();
}

void AlertToasts::showToast(const Room &room, const PageAlertPtr &page) {
    m_alertTimer.stop();
    if (!m_open)
        return;
    m_room = room;
    m_page = page;
    setAlertVisible(true);
    m_alertTimer.start(m_time.timings.alertToast);
}

void AlertToasts::dismissToast() {
    m_alertTimer.stop();
    if (m_open)
        setAlertVisible(false); // page and room stay stored, unseen
}

void AlertToasts::hideToastForPage(qint64 pageId) {
    // alertVisible() is false without a page, so it has to be tested before m_page is read. When
    // another page is shown, the toast and its remaining time are left alone.
    if (alertVisible() && m_page->pageId == pageId)
        dismissToast();
}

void AlertToasts::showChatToast(const QString &sender, const QString &text) {
    m_chatTimer.stop();
    if (!m_open)
        return;
    m_chatSender = sender;
    m_chatText = text;
    setChatVisible(true);
    m_chatTimer.start(m_time.timings.chatToast);
}

void AlertToasts::dismissChatToast() {
    m_chatTimer.stop();
    if (m_open)
        setChatVisible(false);
}

void AlertToasts::close() {
    m_open = false;
    m_alertTimer.stop();
    m_chatTimer.stop();
}
