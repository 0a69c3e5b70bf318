#pragma once

#include "core/TimeContext.h"
#include "history/PageHistory.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// @brief The pages shown in the history list, as cards: room, "{type}  |  {time}", colour, ACK or
/// REPLACED, the times line and what a screen reader says of the card.
class PageHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

  public:
    enum Role {
        RoomRole = Qt::UserRole + 1,
        TypeRole,
        ColorRole,
        SubtitleRole,
        AcknowledgedRole,
        TimesRole,
        ReplacedRole,
        SpokenRole
    };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    void setEntries(const QList<PageEntry> &entries);

  private:
    QList<PageEntry> m_entries;
};

/// @brief Page History: the server's last pages, newest first, loaded when the screen opens and on
/// each refresh, searched by room or alert type as the user types.
class HistoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(PageHistoryModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    /// What the body says instead of the list: "No pages yet", "No results for "{query}"", or "".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

  public:
    explicit HistoryController(QObject *parent = nullptr);

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] PageHistoryModel *model() { return &m_model; }
    [[nodiscard]] int count() const { return int(m_filtered.size()); }
    [[nodiscard]] QString emptyText() const;

    /// For a controller built in C++; one built by QML takes its engine's. Set before fetch().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// Loads the pages (opening, pull to refresh, F5).
    Q_INVOKABLE void fetch();
    /// The search field's text changed.
    Q_INVOKABLE void applyFilter(const QString &query);
    /// The screen has closed: a load that finishes later changes nothing.
    Q_INVOKABLE void close() { m_open = false; }

  Q_SIGNALS:
    void serverUrlChanged();
    void changed();
    /// A load has done all it does, whatever its outcome.
    void fetchFinished();

  private:
    QCoro::Task<> _fetch();
    void show(const QList<PageEntry> &entries);

    QString m_serverUrl;
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    QList<PageEntry> m_pages;
    QList<PageEntry> m_filtered;
    PageHistoryModel m_model;
    QString m_query;
    bool m_loading = true;
    bool m_open = true;
    int m_fetches = 0;
};
