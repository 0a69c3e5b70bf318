/*
 * Turns the outcome of board events into sound, toasts, a desktop notification and shell
 * attention. The follow overloads connect the channel's and the actions' signals to the methods
 * here, and carryOut works through one event's effects in a fixed order, skipping those not set.
 * The announcer is fetched through current() at each use, so one installed later is used from then
 * on.
 */
#include "board/BoardEffects.h"

#include "audio/PageAnnouncer.h"
#include "chat/ChatNotifier.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "platform/ShellPort.h"

BoardEffects::BoardEffects(AlertToasts &toasts, QObject *parent) : QObject(parent), m_toasts(toasts) {}

void BoardEffects::follow(const LiveChannel &channel) {
    connect(&channel, &LiveChannel::effectsDue, this, &BoardEffects::carryOut);
    connect(&channel, &LiveChannel::chatToastDue, this, &BoardEffects::showChatToast);
    connect(&channel, &LiveChannel::linkUp, this, &BoardEffects::linkUp);
    connect(&channel, &LiveChannel::linkDown, this, &BoardEffects::linkDown);
}

void BoardEffects::follow(const BoardActions &actions) {
    connect(&actions, &BoardActions::pageCleared, this, &BoardEffects::hideToastForPage);
    connect(&actions, &BoardActions::pageDueAgain, this, &BoardEffects::announce);
}

void BoardEffects::carryOut(const BoardReducer::Effects &fx) {
    using BoardReducer::Attention;
    if (fx.toneType)
        announce(*fx.toneType, fx.spokenRoom);
    if (fx.escalation)
        PageAnnouncer::current().announceEscalation(fx.escalation->type, fx.escalation->room, this);
    // Someone is coming to the room this PC stands in: the people in it hear who.
    if (fx.response && fx.response->roomId >= 1 &&
        fx.response->roomId == Preferences::instance().getInt(PrefKeys::roomId, -1))
        PageAnnouncer::current().announceResponse(fx.response->displayName, this);
    if (fx.toastRoom)
        m_toasts.showToast(*fx.toastRoom, fx.toastPage);
    ShellPort &shell = ShellPort::current();
    const bool docked = shell.viewMode() == ViewMode::Docked;
    // When docked, a page alerts the dock and blinks the tray; in other view modes it raises the
    // window. A broadcast alerts the dock when docked and otherwise asks nothing of the shell.
    if (fx.attention == Attention::Page) {
        if (docked) {
            shell.notifyDockAlert();
            shell.startTrayBlink();
        } else {
            shell.raiseWindow();
        }
    } else if (fx.attention == Attention::Broadcast && docked) {
        shell.notifyDockAlert();
    }
    // Comes after showToast, so an event that both shows and clears the same page ends with the
    // toast hidden.
    if (fx.hideToastForPage)
        hideToastForPage(*fx.hideToastForPage);
    // The channel's chatToastDue leads to the same method, so a chat line must come by one route
    // only, or it is notified twice.
    if (fx.chatToast)
        showChatToast(*fx.chatToast);
}

void BoardEffects::announce(const QString &type, const QString &room) {
    PageAnnouncer::current().announce(type, room, this);
}

void BoardEffects::hideToastForPage(qint64 pageId) {
    m_toasts.hideToastForPage(pageId);
}

void BoardEffects::showChatToast(const BoardReducer::ChatToast &toast) {
    m_toasts.showChatToast(toast.name, toast.text);
    ChatNotifier::current().showChatNotification(toast.name, toast.text, toast.replyTo);
    ShellPort::current().startTrayBlink();
}

void BoardEffects::linkDown() {
    ShellPort::current().startTrayBlink();
}

void BoardEffects::linkUp() {
    // Pages, chat lines and a lost link start the blink with the same call, so this stop cannot
    // tell them apart.
    ShellPort::current().stopTrayBlink();
}
