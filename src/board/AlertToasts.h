#pragma once

#include "core/TimeContext.h"
#include "domain/PageAlert.h"
#include "domain/Room.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// @brief The dashboard's two toast slots: the alert toast (one page at a time) and the chat toast.
/// A newer toast of a kind replaces the shown one and restarts its time; nothing queues.
class AlertToasts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the dashboard owns its toasts")
    Q_PROPERTY(bool alertVisible READ alertVisible NOTIFY alertChanged)
    Q_PROPERTY(int alertRoomId READ alertRoomId NOTIFY alertChanged)
    Q_PROPERTY(QString alertRoomName READ alertRoomName NOTIFY alertChanged)
    Q_PROPERTY(QString alertRoomIcon READ alertRoomIcon NOTIFY alertChanged)
    Q_PROPERTY(QString alertType READ alertType NOTIFY alertChanged)
    Q_PROPERTY(QColor alertColor READ alertColor NOTIFY alertChanged)
    /// The page shown has been raised again for want of an answer.
    Q_PROPERTY(bool alertOverdue READ alertOverdue NOTIFY alertChanged)
    Q_PROPERTY(bool chatVisible READ chatVisible NOTIFY chatChanged)
    Q_PROPERTY(QString chatSender READ chatSender NOTIFY chatChanged)
    Q_PROPERTY(QString chatText READ chatText NOTIFY chatChanged)

  public:
    explicit AlertToasts(const TimeContext &time = TimeContext::system(), QObject *parent = nullptr);

    void showToast(const Room &room, const PageAlertPtr &page);
    Q_INVOKABLE void dismissToast();
    /// Hides the alert toast when it shows this page.
    void hideToastForPage(qint64 pageId);
    void showChatToast(const QString &sender, const QString &text);
    Q_INVOKABLE void dismissChatToast();
    /// The dashboard closed: timers stop, and late calls change nothing.
    void close();

    /// Shown: the visible flag is on and both page and room are set.
    [[nodiscard]] bool alertVisible() const { return m_alertVisible && m_page && !m_room.isNoRoom(); }
    [[nodiscard]] const PageAlertPtr &alertPage() const { return m_page; }
    [[nodiscard]] const Room &alertRoom() const { return m_room; }
    [[nodiscard]] int alertRoomId() const { return int(m_room.id); }
    [[nodiscard]] QString alertRoomName() const { return m_room.name; }
    [[nodiscard]] QString alertRoomIcon() const;
    [[nodiscard]] QString alertType() const { return m_page ? m_page->type : QString(); }
    [[nodiscard]] bool alertOverdue() const { return m_page && m_page->escalationLevel > 0; }
    [[nodiscard]] QColor alertColor() const { return m_page ? m_page->color : QColor(); }
    [[nodiscard]] bool chatVisible() const { return m_chatVisible; }
    [[nodiscard]] QString chatSender() const { return m_chatSender; }
    [[nodiscard]] QString chatText() const { return m_chatText; }
    [[nodiscard]] const QTimer &alertTimer() const { return m_alertTimer; }
    [[nodiscard]] const QTimer &chatTimer() const { return m_chatTimer; }

  Q_SIGNALS:
    void alertChanged();
    void chatChanged();

  private:
    void setAlertVisible(bool on);
    void setChatVisible(bool on);

    const TimeContext &m_time;
    bool m_open = true;
    Room m_room = Room::noRoom();
    PageAlertPtr m_page;
    bool m_alertVisible = false;
    QTimer m_alertTimer;
    QString m_chatSender;
    QString m_chatText;
    bool m_chatVisible = false;
    QTimer m_chatTimer;
};
