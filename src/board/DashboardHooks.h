#pragma once

#include "domain/ChatReplyTarget.h"
#include "domain/PageAlert.h"
#include "domain/Room.h"

#include <functional>

/// @brief What the live channel asks of the rest of the dashboard: toasts, tray blink, raising the
/// window, the alert player. Each view plugs its part in by overriding; until then these do nothing,
/// and tests record the calls.
class DashboardHooks {
  public:
    virtual ~DashboardHooks() = default;
    virtual void showToast(const Room &room, const PageAlertPtr &page) {}
    /// Hide the alert toast when it shows this page.
    virtual void hideToastForPage(qint64 pageId) {}
    virtual void showChatToast(const QString &name, const QString &text) {}
    virtual void notifyDockAlert() {}
    /// The desktop notification of a chat line; a reply to it goes to replyTo.
    virtual void showChatNotification(const QString &name, const QString &text,
                                      const ChatReplyTarget &replyTo) {}
    virtual void startTrayBlink() {}
    virtual void stopTrayBlink() {}
    /// Show the window, then give it the focus (not awaited).
    virtual void raiseWindow() {}
    /// "grid", "floating" or "sidebar" (docked).
    [[nodiscard]] virtual QString viewMode() const { return QStringLiteral("grid"); }
    /// Queue the alert type's tone; speak() runs once the queue has run dry.
    virtual void playAlertThenSpeak(const QString &type, std::function<void()> speak) {}
    virtual void speakPage(const QString &room, const QString &type) {}
};
