/*
 * Loads the signed-in user's names from the preferences and saves a new display name, first
 * locally and then on the server. A save stores the name before it contacts the server, so a
 * refusal changes the message shown but does not undo the local value. Call load() first: it
 * supplies the user id and the timings that a save relies on. Closing the screen silences the
 * results of a running save, though saveFinished is still emitted while the object lives.
 */
#include "profile/DisplayNameController.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "net/WireReaders.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>

DisplayNameController::DisplayNameController(QObject *parent) : QObject(parent) {
    // One shot per save: the saved mark goes away once and does not flicker on a repeating timer.
    m_savedLook.setSingleShot(true);
    connect(&m_savedLook, &QTimer::timeout, this, [this] {
        if (!m_open)
            return;
        m_saved = false;
        Q_EMIT stateChanged();
    });
}

void DisplayNameController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

void DisplayNameController::load() {
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    Preferences &prefs = Preferences::instance();
    m_userName = prefs.getString(PrefKeys::username);
    // An id of -1 means no known user; a save then stays on this PC.
    m_userId = prefs.getInt(PrefKeys::userId, -1);
    // Tests for presence, not emptiness, so a stored name wins over the user name even if it is
    // blank.
    m_displayName =
        prefs.contains(PrefKeys::displayName) ? prefs.getString(PrefKeys::displayName) : m_userName;
    Q_EMIT loaded();
}

void DisplayNameController::save(const QString &text) {
    if (!m_saving)
        spawn(_save(text));
}

void DisplayNameController::close() {
    m_open = false;
    m_savedLook.stop();
}

// Success is any 2xx status. Otherwise the server's own detail is preferred and the bare status is
// the last resort: an answered 403 without detail ends in "refused it: 403".
QString DisplayNameController::refusalOf(const HttpResponse &answer) {
    if (answer.status >= 200 && answer.status < 300)
        return {};
    if (answer.status == 401)
        return QStringLiteral("your session has expired: sign in again to change it for the others.");
    if (!answer.answered())
        return QStringLiteral("the server could not be reached, so the others still see the old name.");
    QString reason = PagingApi::refusalDetail(answer);
    if (reason.isEmpty())
        reason = QString::number(answer.status);
    return QStringLiteral("the server refused it: %1").arg(reason);
}

// Takes the text by value because the coroutine outlives the caller's reference across the await.
QCoro::Task<> DisplayNameController::_save(QString text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        Q_EMIT snack(QStringLiteral("Display name cannot be empty"), QColor(0xFFC62828u),
                     int(m_time.timings.snackDuration.count()));
        Q_EMIT saveFinished();
        co_return;
    }
    m_saving = true;
    Q_EMIT stateChanged();
    // The controller may be destroyed while the server answers; no member may be touched after the
    // await until this has been checked.
    QPointer<DisplayNameController> self(this);
    Preferences::instance().setString(PrefKeys::displayName, name);
    // Stored here whatever the server says; what it says is shown: others see the server's name.
    QString refusal;
    // Without a valid id nothing is sent, and the refusal stays empty, so the local store alone
    // counts as saved.
    if (m_userId > 0) {
        const HttpResponse answer =
            co_await PagingApi(m_serverUrl, m_time.timings).renameUser(m_userId, name);
        if (!self)
            co_return;
        refusal = refusalOf(answer);
    }
    if (m_open) {
        m_saving = false;
        m_saved = refusal.isEmpty();
        Q_EMIT stateChanged();
        if (m_saved) {
            Q_EMIT snack(QStringLiteral("Display name saved"), QColor(0xFF2E7D32u),
                         int(m_time.timings.savedLook.count()));
            m_savedLook.start(m_time.timings.savedLook);
        } else {
            Q_EMIT snack(QStringLiteral("Saved on this PC; %1").arg(refusal), QColor(0xFFC62828u),
                         int(m_time.timings.snackDuration.count()));
        }
    }
    Q_EMIT saveFinished();
}
