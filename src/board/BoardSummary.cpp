/*
 * Derives short texts and colours from the board each time they are read, and stores no copy.
 * Whoever changes the board must call refresh afterwards, because views learn of the change only
 * through the changed signal. The leading room, its state and the ticker colour all come from the
 * first active page, so they describe the same one.
 */
#include "board/BoardSummary.h"

#include "domain/BoardFormat.h"

#include <QVariantMap>

QList<PageAlertPtr> BoardSummary::activePageList() const {
    QList<PageAlertPtr> pages;
    for (const auto &[roomId, page] : m_board.activePages())
        pages << page;
    return pages;
}

QString BoardSummary::tickerText() const {
    return BoardFormat::tickerText(activePageList());
}

QColor BoardSummary::tickerColor() const {
    const auto &active = m_board.activePages();
    // With no page waiting, the default QColor is an invalid colour, not black.
    return active.isEmpty() ? QColor() : active.first().second->color;
}

QString BoardSummary::compactStripText() const {
    return BoardFormat::tickerText(activePageList(), QStringLiteral(" | "));
}

QString BoardSummary::leadingRoom() const {
    const auto &active = m_board.activePages();
    return active.isEmpty() ? QString() : active.first().second->room;
}

QString BoardSummary::leadingState() const {
    const auto &active = m_board.activePages();
    if (active.isEmpty())
        return {};
    const PageAlert &page = *active.first().second;
    QStringList parts;
    if (page.escalationLevel > 0)
        parts << QStringLiteral("Still waiting");
    if (!page.responders.isEmpty())
        parts << BoardFormat::respondersLine(page.responders);
    // The separator appears only between two parts: an escalated page without responders gives
    // "Still waiting" alone.
    return parts.join(QStringLiteral(" · "));
}

QVariantList BoardSummary::dockNotes() const {
    QVariantList out;
    for (const Room &room : m_board.rooms) {
        // A note of nothing but spaces trims to empty and is left out.
        const QString note = room.stickyNote.trimmed();
        if (!note.isEmpty())
            out << QVariantMap{{QStringLiteral("room"), room.name}, {QStringLiteral("note"), note}};
    }
    return out;
}

QString BoardSummary::activeText() const {
    return QStringLiteral("%1 ACTIVE").arg(m_board.activePages().size());
}

QString BoardSummary::alertsButtonText() const {
    return QStringLiteral("%1 Alerts").arg(m_board.alertLog().size());
}

QString BoardSummary::broadcastPrompt() const {
    return QStringLiteral("Select alert type to send to all %1 rooms simultaneously.")
        .arg(m_board.rooms.size());
}
