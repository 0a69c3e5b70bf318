#pragma once

#include "core/TimeContext.h"
#include "domain/BoardState.h"
#include "net/PagingApi.h"

#include <QCoroTask>
#include <QObject>

/// @brief The dashboard's requests to the paging server: page, acknowledge, broadcast, snooze,
/// status and note. The board changes when the server's event comes back; only acknowledge and
/// snooze change it at once (and a failed acknowledge is undone).
class BoardActions : public QObject {
    Q_OBJECT
  public:
    BoardActions(QString baseUrl, BoardState &board, const TimeContext &time = TimeContext::system(),
                 QObject *parent = nullptr);

    void sendPage(const Room &room, const AlertType &type);
    void acknowledge(const PageAlertPtr &page);
    void broadcastToAll(const AlertType &type);
    void snoozeAlert(const Room &room, const PageAlertPtr &page);
    /// "On my way" to the page: every board shows who once the server's event comes back.
    void respond(const PageAlertPtr &page);
    void updateRoomStatus(const Room &room, RoomStatus status);
    void saveRoomNote(const Room &room, const QString &note);

    static constexpr int kSnoozeMinutes = 5;
    /// The longest sticky note the server accepts, in characters.
    static constexpr int kMaxNoteLength = 1000;

  Q_SIGNALS:
    /// One action's local change to the board: views redraw once.
    void boardChanged();
    /// A short message at the bottom of the dashboard.
    void snack(const QString &text, const QColor &color, int durationMs);
    /// A request has come back (or failed) and everything it does afterwards is done.
    void requestFinished();
    /// A page acknowledged here: the toast showing it goes.
    void pageCleared(qint64 pageId);
    /// A snoozed page's time is up: it sounds and is spoken again.
    void pageDueAgain(const QString &type, const QString &room);

  private:
    QCoro::Task<> sendPageRequest(Room room, AlertType type);
    QCoro::Task<> acknowledgeRequest(PageAlertPtr page);
    QCoro::Task<> broadcastRequest(AlertType type);
    QCoro::Task<> statusRequest(Room room, RoomStatus status);
    QCoro::Task<> noteRequest(Room room, QString note);
    QCoro::Task<> snoozeRequest(qint64 roomId);
    QCoro::Task<> respondRequest(qint64 pageId);
    void snackError(const QString &text);
    /// A red snack for a request that got no answer ({error}) or was refused (status 400 or above);
    /// then the request is finished.
    void snackFailure(const QString &text, const HttpResponse &answer);
    /// What a refused request reports in place of a transport error.
    static QString refusalText(int status);
    void realert(qint64 roomId, qint64 pageId);

    PagingApi m_api;
    BoardState &m_board;
    const TimeContext &m_time;
};
