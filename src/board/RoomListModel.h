#pragma once

#include "core/Clock.h"
#include "domain/BoardState.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// @brief The rooms of the board with their status, note, waiting page and snooze, for the views.
/// Rows are keyed by room id: when the room list changes, rows move, come and go with their rooms,
/// so a card's pulse, timer and note position stay with its room. The waiting times and snooze
/// countdowns move on with tick(), the board's one-second beat.
class RoomListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
  public:
    enum Role {
        RoomIdRole = Qt::UserRole + 1, ///< int
        NameRole,                      ///< text
        DescriptionRole,               ///< text
        StatusLabelRole,               ///< text, e.g. "Patient Seated"
        StatusIndexRole,               ///< int, position in the status list
        StatusColorRole,               ///< colour
        CardColorRole,                 ///< colour: the room's own
        NoteRole,                      ///< text
        AlertingRole,                  ///< bool: a page waits in the room
        PageIdRole,                    ///< int, -1 when idle
        PageTypeRole,                  ///< text: the waiting page's alert type
        PageColorRole,                 ///< colour
        PageTimeRole,                  ///< ms since the epoch the page was sent, 0 when idle
        SnoozedRole,                   ///< bool
        SnoozedUntilRole,              ///< ms since the epoch, 0 when not snoozed
        ColorRole,                     ///< the card's colour: the page's when alerting, else statusColor
        StatusLineRole,        ///< the card's status line: alert type, description, "Available" or status
        DotGlowingRole,        ///< bool: alerting or not available
        RoomIconRole,          ///< Material icon name for the room's kind
        AlertIconRole,         ///< Material icon name for the waiting page's type
        AvailableRole,         ///< bool: the status is "available"
        WaitedRole,            ///< int: whole seconds the room has been paged, 0 when idle
        WaitedTextRole,        ///< "{mm}:{ss}" of WaitedRole
        LateRole,              ///< bool: waiting longer than the late limit
        CountdownRole,         ///< the snooze countdown ("ZZZ …") while the snooze lies ahead, else ""
        AccessibleValueRole,   ///< what a screen reader hears after the card's name
        CompactIconRole,       ///< the compact tile's icon for the waiting page, "" when idle
        CompactTypeRole,       ///< the waiting page's type with underscores as spaces
        CompactCountdownRole,  ///< the compact tile's snooze countdown while the snooze lies ahead, else ""
        CompactWaitedRole,     ///< int: the floating tile's count, from the waiting page's own time: a new
                               ///< page restarts it (the card's goes on, WaitedRole)
        CompactWaitedTextRole, ///< "{mm}:{ss}" of CompactWaitedRole
        CompactLateRole,       ///< bool: CompactWaitedRole is past the late limit
        OverdueRole,           ///< bool: the server has raised the waiting page again for want of an answer
        RespondersRole,        ///< "{name} on the way · {time}" for each responder, "" when none
    };

    explicit RoomListModel(const BoardState &board, const Clock &clock = Clock::system(),
                           QObject *parent = nullptr);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// The board changed: rows follow the room list by id, the rest is refreshed.
    void refresh();
    /// One second on: the rows that show a waiting time or a countdown are redrawn.
    void tick();

  private:
    [[nodiscard]] const Room *roomAt(int row) const;
    void reindex();
    void trackAlerting();
    [[nodiscard]] qint64 waitedSeconds(const Room &room) const;
    [[nodiscard]] qint64 pageWaitedSeconds(const PageAlertPtr &page) const;
    [[nodiscard]] QString countdown(const Room &room) const;

    const BoardState &m_board;
    const Clock &m_clock;
    /// Room id → when its waiting began: the time of the page that turned it alerting. A page that
    /// replaces another while the room stays alerting does not restart the count.
    QHash<qint64, QDateTime> m_alertingSince;
    QList<qint64> m_ids;             // the rows as the views know them
    QHash<qint64, int> m_boardIndex; // room id → position in the board's list
};
