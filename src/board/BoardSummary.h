#pragma once

#include "domain/BoardState.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief What the strips, the badge and the dock say about the board, read from it when asked:
/// the ticker, the floating board's strip, the dock's leading room and notes, and the counts the
/// title bar, the alert log's button and the broadcast dialog show.
class BoardSummary : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    /// The ticker's entries, "{room}: {type}" joined by "  |  ", and the colour of the first page.
    Q_PROPERTY(QString tickerText READ tickerText NOTIFY changed)
    Q_PROPERTY(QColor tickerColor READ tickerColor NOTIFY changed)
    /// The floating board's alert strip: "{room}: {type}" joined by " | ".
    Q_PROPERTY(QString compactStripText READ compactStripText NOTIFY changed)
    /// The dock: the first waiting page's room, and each room's note ({"room", "note"}, trimmed,
    /// rooms without one left out).
    Q_PROPERTY(QString leadingRoom READ leadingRoom NOTIFY changed)
    /// The first waiting page's state beside its room: "Still waiting" once raised again, and who
    /// is on the way; "" when neither.
    Q_PROPERTY(QString leadingState READ leadingState NOTIFY changed)
    Q_PROPERTY(QVariantList dockNotes READ dockNotes NOTIFY changed)
    /// The title bar's badge, the alert log's button and the broadcast dialog's prompt.
    Q_PROPERTY(QString activeText READ activeText NOTIFY changed)
    Q_PROPERTY(QString alertsButtonText READ alertsButtonText NOTIFY changed)
    Q_PROPERTY(QString broadcastPrompt READ broadcastPrompt NOTIFY changed)

  public:
    explicit BoardSummary(const BoardState &board, QObject *parent = nullptr)
        : QObject(parent), m_board(board) {}

    [[nodiscard]] QString tickerText() const;
    [[nodiscard]] QColor tickerColor() const;
    [[nodiscard]] QString compactStripText() const;
    [[nodiscard]] QString leadingRoom() const;
    [[nodiscard]] QString leadingState() const;
    [[nodiscard]] QVariantList dockNotes() const;
    [[nodiscard]] QString activeText() const;
    [[nodiscard]] QString alertsButtonText() const;
    [[nodiscard]] QString broadcastPrompt() const;

    /// The active pages in board order.
    [[nodiscard]] QList<PageAlertPtr> activePageList() const;

    /// The board changed: the views read again.
    void refresh() { Q_EMIT changed(); }

  Q_SIGNALS:
    void changed();

  private:
    const BoardState &m_board;
};
