#pragma once

#include "board/DashboardHooks.h"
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
    BoardActions(QString baseUrl, BoardState &board, DashboardHooks &hooks,
                 const TimeContext &time = TimeContext::system(), QObject *parent = nullptr);

    void _sendPage(const Room &room, const ButtonType &type);
    void _acknowledge(const PageAlertPtr &page);
    void _broadcastToAll(const ButtonType &type);
    void _snoozeAlert(const Room &room, const PageAlertPtr &page);
    void _updateRoomStatus(const Room &room, RoomStatus status);
    void _saveRoomNote(const Room &room, const QString &note);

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

  private:
    QCoro::Task<> sendPage(Room room, ButtonType type);
    QCoro::Task<> acknowledge(PageAlertPtr page);
    QCoro::Task<> broadcast(ButtonType type);
    QCoro::Task<> updateStatus(Room room, RoomStatus status);
    QCoro::Task<> saveNote(Room room, QString note);
    QCoro::Task<> snoozeRequest(qint64 roomId);
    void snackError(const QString &text);
    /// A red snack for a request that got no answer ({error}) or was refused (status 400 or above);
    /// then the request is finished.
    void snackFailure(const QString &text, const HttpResponse &answer);
    /// What a refused request reports in place of a transport error.
    static QString refusalText(int status);
    void realert(qint64 roomId, qint64 pageId);

    PagingApi m_api;
    BoardState &m_board;
    DashboardHooks &m_hooks;
    const TimeContext &m_time;
};
