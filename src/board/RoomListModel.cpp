/*
 * Presents the board's rooms to the views as rows keyed by room id, reading the board by reference
 * and working out each value on demand in data(). m_ids holds the rows as the views know them,
 * m_boardIndex leads from an id to the room's place in the board, and m_alertingSince holds when
 * each room's waiting began. After the board changes, refresh() must run: it rebuilds the two
 * hashes, then reshapes m_ids step by step to match. tick() changes no state and only announces
 * the values that depend on the clock.
 */
#include "board/RoomListModel.h"

#include "domain/BoardFormat.h"
#include "ui/ThemeService.h"

// The board and the clock are held by reference, so both must outlive the model. The ids go
// straight into m_ids without row signals, since no view can be attached during construction.
RoomListModel::RoomListModel(const BoardState &board, const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_board(board), m_clock(clock) {
    reindex();
    trackAlerting();
    for (const Room &room : m_board.rooms)
        if (!m_ids.contains(room.id))
            m_ids << room.id;
}

// A valid parent is itself a row, and the rows of a flat list have no children.
int RoomListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_ids.size());
}

// Rebuilt from scratch, because one insertion, removal or move in the board's list can shift the
// positions of many rooms. Ids 7, 9, 7 give 7 → 0 and 9 → 1.
void RoomListModel::reindex() {
    m_boardIndex.clear();
    for (int i = 0; i < m_board.rooms.size(); ++i)
        if (!m_boardIndex.contains(m_board.rooms[i].id)) // a repeated id shows once, as the first
            m_boardIndex.insert(m_board.rooms[i].id, i);
}

// Carries over the start already known for a room that was alerting before; a room without a page
// drops out, so its next page starts a new count. Example: a page sent at 10:00:00 is replaced by
// one sent at 10:00:40 without the room being seen idle. At 10:01:00 waitedSeconds() gives 60,
// pageWaitedSeconds() 20.
void RoomListModel::trackAlerting() {
    QHash<qint64, QDateTime> since;
    for (const auto &[roomId, page] : m_board.activePages()) {
        // A room that is new here starts at its page's own time, or at the present moment when the
        // page has no valid time.
        const auto before = m_alertingSince.constFind(roomId);
        if (before != m_alertingSince.cend())
            since.insert(roomId, *before);
        else
            since.insert(roomId, page->timestamp.isValid() ? page->timestamp : m_clock.now());
    }
    // The old map is looked up throughout the loop, so it can be replaced only now.
    m_alertingSince = std::move(since);
}

// An idle room gives 0. The clamp keeps a start that lies ahead of this clock from showing as a
// negative wait.
qint64 RoomListModel::waitedSeconds(const Room &room) const {
    const auto since = m_alertingSince.constFind(room.id);
    return since == m_alertingSince.cend()
               ? 0
               : std::max<qint64>(0, BoardFormat::elapsedSeconds(*since, m_clock.now()));
}

// Has no fallback to the clock as trackAlerting() has: a page without a valid time stays at 0, as
// does a null page.
qint64 RoomListModel::pageWaitedSeconds(const PageAlertPtr &page) const {
    if (!page || !page->timestamp.isValid())
        return 0;
    return std::max<qint64>(0, BoardFormat::elapsedSeconds(page->timestamp, m_clock.now()));
}

// Empty when no snooze is held or its end is reached; at exactly the end time it is already empty.
QString RoomListModel::countdown(const Room &room) const {
    const auto until = m_board.snoozeTimes.constFind(room.id);
    if (until == m_board.snoozeTimes.cend() || *until <= m_clock.now())
        return {};
    return BoardFormat::formatCountdown(*until, m_clock.now());
}

// Goes from row to id to board position. The last check covers a board list that shrank before
// refresh() ran. The pointer leads into the board's own list, so it must not be kept across a
// board change.
const Room *RoomListModel::roomAt(int row) const {
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    const auto it = m_boardIndex.constFind(m_ids[row]);
    return it == m_boardIndex.cend() || *it >= m_board.rooms.size() ? nullptr : &m_board.rooms[*it];
}

QVariant RoomListModel::data(const QModelIndex &index, int role) const {
    // Turns away an index of another model, one with a parent and one outside the current rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Room *found = roomAt(index.row());
    if (!found)
        return {};
    const Room &room = *found;
    // Null when no page waits, so each case that reads the page needs its own answer for an idle
    // room.
    const PageAlertPtr page = m_board.activePage(room.id);
    const auto snooze = m_board.snoozeTimes.constFind(room.id);
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return room.name;
        case RoomIdRole:
            return room.id;
        case DescriptionRole:
            return room.description;
        case StatusLabelRole:
            return room.statusLabel();
        case StatusIndexRole:
            return int(room.status);
        case StatusColorRole:
            return room.statusColor(AppTheme::info());
        case CardColorRole:
            return room.cardColor(AppTheme::info());
        case NoteRole:
            return room.stickyNote;
        case AlertingRole:
            return page != nullptr;
        case PageIdRole:
            return page ? page->pageId : -1;
        case PageTypeRole:
            return page ? page->type : QString();
        case PageColorRole:
            return page ? page->color : QColor();
        case PageTimeRole:
            // A double holds milliseconds since the epoch exactly, where a 32-bit int would
            // overflow.
            return page && page->timestamp.isValid() ? double(page->timestamp.toMSecsSinceEpoch()) : 0.0;
        case SnoozedRole:
            return snooze != m_board.snoozeTimes.cend();
        case SnoozedUntilRole:
            return snooze != m_board.snoozeTimes.cend() ? double(snooze->toMSecsSinceEpoch()) : 0.0;
        case ColorRole:
            return page ? page->color : room.statusColor(AppTheme::info());
        case StatusLineRole:
            // The order matters: a waiting page hides the status, and only an available room shows
            // its description.
            if (page)
                return page->type;
            if (room.status == RoomStatus::available)
                return room.description.isEmpty() ? QStringLiteral("Available") : room.description;
            return room.statusLabel();
        case DotGlowingRole:
            return page != nullptr || room.status != RoomStatus::available;
        case RoomIconRole:
            return BoardFormat::roomIconFor(room.name);
        case AlertIconRole:
            return page ? BoardFormat::alertIcon(page->type) : QString();
        case AvailableRole:
            return room.status == RoomStatus::available;
        case WaitedRole:
            return int(waitedSeconds(room));
        case WaitedTextRole:
            return BoardFormat::formatTimer(waitedSeconds(room));
        case LateRole:
            return BoardFormat::isLate(waitedSeconds(room));
        case CountdownRole:
            return page ? countdown(room) : QString();
        case AccessibleValueRole:
            // The values go in by position. The status line comes through data() so that the
            // spoken text matches the one shown; the inner call goes no deeper, as StatusLineRole
            // asks for no other role.
            return BoardFormat::cardAccessibleValue(
                {page != nullptr, page ? page->type : QString(), waitedSeconds(room),
                 room.status == RoomStatus::available, data(index, StatusLineRole).toString(),
                 room.statusLabel(), page && !countdown(room).isEmpty(), room.stickyNote,
                 page ? page->escalationLevel : 0,
                 page ? BoardFormat::respondersLine(page->responders) : QString()});
        case CompactIconRole:
            return page ? BoardFormat::compactAlertIcon(page->type) : QString();
        case CompactTypeRole:
            return page ? BoardFormat::compactTypeLabel(page->type) : QString();
        case CompactCountdownRole: {
            const auto until = m_board.snoozeTimes.constFind(room.id);
            // The same conditions as for CountdownRole, which has them in countdown() and its own
            // case; keep the two in step.
            if (!page || until == m_board.snoozeTimes.cend() || *until <= m_clock.now())
                return QString();
            return BoardFormat::formatCompactCountdown(*until, m_clock.now());
        }
        case CompactWaitedRole:
            return int(pageWaitedSeconds(page));
        case CompactWaitedTextRole:
            return BoardFormat::formatTimer(pageWaitedSeconds(page));
        case CompactLateRole:
            return BoardFormat::isLate(pageWaitedSeconds(page));
        case OverdueRole:
            return page && page->escalationLevel > 0;
        case RespondersRole:
            return page ? BoardFormat::respondersLine(page->responders) : QString();
        default:
            return {};
    }
}

// QML delegates reach the values by these names, so a new role needs an entry here as well as a
// case in data().
QHash<int, QByteArray> RoomListModel::roleNames() const {
    return {{RoomIdRole, "roomId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {StatusLabelRole, "statusLabel"},
            {StatusIndexRole, "statusIndex"},
            {StatusColorRole, "statusColor"},
            {CardColorRole, "cardColor"},
            {NoteRole, "note"},
            {AlertingRole, "alerting"},
            {PageIdRole, "pageId"},
            {PageTypeRole, "pageType"},
            {PageColorRole, "pageColor"},
            {PageTimeRole, "pageTime"},
            {SnoozedRole, "snoozed"},
            {SnoozedUntilRole, "snoozedUntil"},
            {ColorRole, "color"},
            {StatusLineRole, "statusLine"},
            {DotGlowingRole, "dotGlowing"},
            {RoomIconRole, "roomIcon"},
            {AlertIconRole, "alertIcon"},
            {AvailableRole, "available"},
            {WaitedRole, "waited"},
            {WaitedTextRole, "waitedText"},
            {LateRole, "late"},
            {CountdownRole, "countdown"},
            {AccessibleValueRole, "accessibleValue"},
            {CompactIconRole, "compactIcon"},
            {CompactTypeRole, "compactType"},
            {CompactCountdownRole, "compactCountdown"},
            {CompactWaitedRole, "compactWaited"},
            {CompactWaitedTextRole, "compactWaitedText"},
            {CompactLateRole, "compactLate"},
            {OverdueRole, "overdue"},
            {RespondersRole, "responders"}};
}

// Uses single-row removes, moves and inserts instead of a model reset, which would make views
// rebuild their cards. Example: rows 1, 2, 3 and wanted 3, 1, 4. Row 2 leaves, giving 1, 3; 3
// moves up, giving 3, 1; 4 is inserted at the end.
void RoomListModel::refresh() {
    // Both hashes must be current before the first row signal, because a view may call data()
    // while handling it.
    reindex();
    trackAlerting();
    // The wanted order: the board's rooms, each id once.
    QList<qint64> wanted;
    wanted.reserve(m_board.rooms.size());
    for (const Room &room : m_board.rooms)
        if (!wanted.contains(room.id))
            wanted << room.id;

    // Rooms that went away leave, from the back so the rows before stay put.
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        // After this pass every id left in m_ids is also wanted, so the next loop needs only moves
        // and inserts and leaves nothing over.
        if (!m_boardIndex.contains(m_ids[row])) {
            beginRemoveRows({}, row, row);
            m_ids.removeAt(row);
            endRemoveRows();
        }
    }
    // Then each position gets its room: moved up from further down, or newly inserted.
    for (int row = 0; row < wanted.size(); ++row) {
        if (row < m_ids.size() && m_ids[row] == wanted[row])
            continue;
        // The rows before this one are settled, so the search starts here. A hit lies further
        // down, as this row was just ruled out; -1 means the room is new.
        const int from = int(m_ids.indexOf(wanted[row], row));
        if (from > row) {
            beginMoveRows({}, from, from, {}, row);
            m_ids.move(from, row);
            endMoveRows();
        } else {
            beginInsertRows({}, row, row);
            m_ids.insert(row, wanted[row]);
            endInsertRows();
        }
    }
    // Without a role list the signal covers every role, since a room that kept its row may have a
    // new status, note or page. An empty model has no valid index to send.
    if (!m_ids.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_ids.size()) - 1));
}

// The role list must name every role whose value data() works out from the clock; one left out
// would stand still in the views until the next refresh().
void RoomListModel::tick() {
    // Only alerting rooms show a time; a waiting page's snooze countdown goes with it.
    for (int row = 0; row < m_ids.size(); ++row)
        if (m_alertingSince.contains(m_ids[row]))
            Q_EMIT dataChanged(index(row), index(row),
                               {WaitedRole, WaitedTextRole, LateRole, CountdownRole, CompactCountdownRole,
                                AccessibleValueRole, CompactWaitedRole, CompactWaitedTextRole,
                                CompactLateRole});
}
