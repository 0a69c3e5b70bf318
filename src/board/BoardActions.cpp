/*
 * Sends the dashboard's requests and turns their outcomes into snacks. The public methods start
 * coroutines through spawn; these take their arguments by value, because the caller's references
 * may be gone before the answer comes, and test a QPointer to this before using members after the
 * wait. Acknowledge and snooze change the board before their request goes out, and acknowledge
 * puts the page back if that fails. requestFinished marks the end of a request, except for snooze,
 * whose answer is not looked at.
 */
#include "board/BoardActions.h"

#include "core/Spawn.h"
#include "ui/ThemeService.h"

#include <QPointer>

BoardActions::BoardActions(QString baseUrl, BoardState &board, const TimeContext &time, QObject *parent)
    : QObject(parent), m_api(std::move(baseUrl), time.timings), m_board(board), m_time(time) {}

void BoardActions::snackError(const QString &text) {
    Q_EMIT snack(text, AppTheme::danger(), int(m_time.timings.snackDuration.count()));
}

// `text` carries one %1 for the reason. An answer below 400 shows no snack but still finishes the
// request, so callers pass successes here too.
void BoardActions::snackFailure(const QString &text, const HttpResponse &answer) {
    if (!answer.answered())
        snackError(text.arg(answer.error));
    else if (answer.status >= 400)
        snackError(text.arg(refusalText(answer.status)));
    Q_EMIT requestFinished();
}

QString BoardActions::refusalText(int status) {
    return QStringLiteral("server refused it (%1)").arg(status);
}

void BoardActions::sendPage(const Room &room, const AlertType &type) {
    spawn(sendPageRequest(room, type));
}

QCoro::Task<> BoardActions::sendPageRequest(Room room, AlertType type) {
    QPointer<BoardActions> self(this);
    const HttpResponse answer = co_await m_api.sendPage(room.id, type.id);
    if (!self)
        co_return;
    if (!answer.answered())
        snackError(QStringLiteral("Couldn't send page — check your connection"));
    else if (answer.status >= 400)
        snackError(QStringLiteral("Page not accepted (%1) — try again").arg(answer.status));
    Q_EMIT requestFinished();
}

void BoardActions::acknowledge(const PageAlertPtr &page) {
    spawn(acknowledgeRequest(page));
}

QCoro::Task<> BoardActions::acknowledgeRequest(PageAlertPtr page) {
    QPointer<BoardActions> self(this);
    const qint64 pageId = page->pageId;
    // The page carries its room by name, so the id is looked up here; -1 rules out putting the
    // page back later.
    const qint64 roomId = roomByName(m_board.rooms, page->room).id;

    m_board.removeActivePagesById(pageId);
    m_board.setAcknowledged(pageId, true);
    Q_EMIT pageCleared(pageId);
    Q_EMIT boardChanged();

    // Taken before the wait, because the board may be replaced while the answer is on its way;
    // read afterwards it would match every time.
    const int boardGeneration = m_board.boardGeneration;
    const HttpResponse answer = co_await m_api.acknowledge(pageId);
    if (!self)
        co_return;
    // Accepted; or refused but cleared by the server meanwhile (this request's answer was lost, or
    // someone else was quicker): there is nothing to undo and nothing to try again.
    if ((answer.answered() && answer.status < 400) || m_board.isClearedByServer(pageId)) {
        Q_EMIT requestFinished();
        co_return;
    }

    // Refused, failed or too slow: the page comes back as it was, unless a whole new board has
    // arrived since (its list of waiting pages is the truth) or the room has a newer page by now.
    const bool sameBoard = boardGeneration == m_board.boardGeneration;
    if (sameBoard && roomId != -1 && !m_board.activePage(roomId))
        m_board.setActivePage(roomId, page);
    // On the same board the mark is lifted even if a newer page has taken the room; on a new board
    // only if that board still lists this page as waiting.
    if (sameBoard || m_board.activePageById(pageId))
        m_board.setAcknowledged(pageId, false);
    Q_EMIT boardChanged();
    snackError(QStringLiteral("Couldn't clear — check connection and try again"));
    Q_EMIT requestFinished();
}

void BoardActions::broadcastToAll(const AlertType &type) {
    spawn(broadcastRequest(type));
}

QCoro::Task<> BoardActions::broadcastRequest(AlertType type) {
    QPointer<BoardActions> self(this);
    const HttpResponse answer = co_await m_api.broadcastAll(type.id);
    if (self)
        snackFailure(QStringLiteral("Broadcast failed: %1"), answer);
}

void BoardActions::respond(const PageAlertPtr &page) {
    // A null or already cleared page sends nothing, so no requestFinished follows.
    if (page && !m_board.isClearedByServer(page->pageId))
        spawn(respondRequest(page->pageId));
}

QCoro::Task<> BoardActions::respondRequest(qint64 pageId) {
    QPointer<BoardActions> self(this);
    const HttpResponse answer = co_await m_api.respond(pageId);
    if (!self)
        co_return;
    // A refusal with its own detail shows that text. A refusal without one, a transport error and
    // a success go to snackFailure, which emits requestFinished itself, so each path that gets
    // this far emits it once.
    if (answer.answered() && answer.status >= 400 && !PagingApi::refusalDetail(answer).isEmpty()) {
        snackError(QStringLiteral("\"On my way\" not sent: %1").arg(PagingApi::refusalDetail(answer)));
        Q_EMIT requestFinished();
    } else {
        snackFailure(QStringLiteral("\"On my way\" not sent: %1"), answer);
    }
}

void BoardActions::snoozeAlert(const Room &room, const PageAlertPtr &page) {
    if (m_board.isClearedByServer(page->pageId))
        return; // acknowledged meanwhile: a snooze would bring a cleared page back
    const qint64 roomId = room.id;
    const qint64 pageId = page->pageId;
    // The local timer runs for timings.snoozeLength, while the server and the snack get
    // kSnoozeMinutes, so a change to one needs the same change to the other.
    const std::chrono::milliseconds length = m_time.timings.snoozeLength;
    m_board.setActivePage(roomId, page);
    // The end time is kept by room and the timer by page, which is why realert takes both ids.
    m_board.snoozeTimes.insert(roomId, m_time.now().addMSecs(length.count()));
    Q_EMIT boardChanged();

    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // Captures ids instead of the page, so that realert asks the board again and a page cleared
    // during the snooze does not sound.
    connect(timer.get(), &QTimer::timeout, this, [this, roomId, pageId] { realert(roomId, pageId); });
    timer->start(length);
    m_board.setSnoozeTimer(pageId, std::move(timer));

    spawn(snoozeRequest(roomId));
    Q_EMIT snack(
        QStringLiteral("%1 snoozed for %2 min — alert stays visible").arg(room.name).arg(kSnoozeMinutes),
        QColor::fromRgba(0xFFEF6C00), 2000);
}

QCoro::Task<> BoardActions::snoozeRequest(qint64 roomId) {
    // No message: the snooze holds locally whatever the server says.
    co_await m_api.snooze(roomId, kSnoozeMinutes);
}

void BoardActions::realert(qint64 roomId, qint64 pageId) {
    // Null when the page has left the board meanwhile. The snooze time and timer are removed all
    // the same, and only pageDueAgain is left out.
    const PageAlertPtr active = m_board.activePageById(pageId);
    m_board.snoozeTimes.remove(roomId);
    m_board.cancelSnoozeTimer(pageId);
    Q_EMIT boardChanged();
    if (!active)
        return;
    Q_EMIT pageDueAgain(active->type, active->room);
}

void BoardActions::updateRoomStatus(const Room &room, RoomStatus status) {
    spawn(statusRequest(room, status));
}

QCoro::Task<> BoardActions::statusRequest(Room room, RoomStatus status) {
    QPointer<BoardActions> self(this);
    const HttpResponse answer = co_await m_api.setRoomStatus(room.id, RoomStatuses::wireText(status));
    if (self)
        snackFailure(QStringLiteral("Failed to update status: %1"), answer);
}

void BoardActions::saveRoomNote(const Room &room, const QString &note) {
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, uses two of the 1000. A note of exactly 1000 units is sent; a longer one ends here
    // without requestFinished.
    if (note.size() > kMaxNoteLength) { // the server would refuse it; say so before sending
        snackError(
            QStringLiteral("Couldn't save note: a note holds at most %1 characters").arg(kMaxNoteLength));
        return;
    }
    spawn(noteRequest(room, note));
}

QCoro::Task<> BoardActions::noteRequest(Room room, QString note) {
    QPointer<BoardActions> self(this);
    const HttpResponse answer = co_await m_api.setRoomNote(room.id, note);
    if (self)
        snackFailure(QStringLiteral("Couldn't save note: %1"), answer);
}
