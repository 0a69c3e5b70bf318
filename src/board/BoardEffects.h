#pragma once

#include "board/AlertToasts.h"
#include "board/BoardActions.h"
#include "board/LiveChannel.h"
#include "domain/BoardReducer.h"

#include <QObject>

/// @brief Carries out what the board's events and actions ask for beyond the board itself: the
/// page's tone and spoken text (PageAnnouncer), the dashboard's toasts, the chat's desktop
/// notification (ChatNotifier), and the tray, the dock and the window (ShellPort).
class BoardEffects : public QObject {
    Q_OBJECT
  public:
    explicit BoardEffects(AlertToasts &toasts, QObject *parent = nullptr);

    /// Carries out what the channel's events and the actions ask for from now on.
    void follow(const LiveChannel &channel);
    void follow(const BoardActions &actions);

    /// The sound, toasts and attention an event asks for; the live link's own parts of the effects
    /// (its REGISTER, the chat screen's events, the update offer) stay with the live channel.
    void carryOut(const BoardReducer::Effects &fx);
    /// The tone of the alert type, then the page spoken; nothing is spoken once this is gone.
    void announce(const QString &type, const QString &room);
    void hideToastForPage(qint64 pageId);
    /// A colleague's chat line: the toast, the desktop notification, and the tray blinks.
    void showChatToast(const BoardReducer::ChatToast &toast);
    /// The tray blinks while the link is down and stops with its first frame.
    void linkDown();
    void linkUp();

  private:
    AlertToasts &m_toasts;
};
