#include "history/HistoryController.h"

#include "core/Spawn.h"
#include "net/PagingApi.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>

int PageHistoryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PageHistoryModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PageEntry &p = m_entries.at(index.row());
    const auto subtitle = [&p] {
        return QStringLiteral("%1  |  %2")
            .arg(p.type, PageHistory::formatPageTime(p.createdAt.toLocalTime()));
    };
    switch (role) {
        case RoomRole:
            return p.room;
        case TypeRole:
            return p.type;
        case ColorRole:
            return p.color();
        case SubtitleRole:
            return subtitle();
        case AcknowledgedRole: // the ACK badge; a replaced page shows its own
            return p.acknowledged && !p.replaced;
        case TimesRole:
            return p.timesLine();
        case ReplacedRole:
            return p.replaced;
        case SpokenRole:
            return p.spokenLine(subtitle());
        default:
            return {};
    }
}

QHash<int, QByteArray> PageHistoryModel::roleNames() const {
    return {{RoomRole, "room"},
            {TypeRole, "type"},
            {ColorRole, "pageColor"},
            {SubtitleRole, "subtitle"},
            {AcknowledgedRole, "acknowledged"},
            {TimesRole, "times"},
            {ReplacedRole, "replaced"},
            {SpokenRole, "spoken"}};
}

void PageHistoryModel::setEntries(const QList<PageEntry> &entries) {
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

HistoryController::HistoryController(QObject *parent) : QObject(parent) {}

void HistoryController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

QString HistoryController::emptyText() const {
    if (m_loading || !m_filtered.isEmpty())
        return {};
    return m_query.isEmpty() ? QStringLiteral("No pages yet")
                             : QStringLiteral("No results for \"%1\"").arg(m_query);
}

void HistoryController::fetch() {
    spawn(_fetch());
}

void HistoryController::applyFilter(const QString &query) {
    m_query = query;
    show(PageHistory::filter(m_pages, query));
}

void HistoryController::show(const QList<PageEntry> &entries) {
    m_filtered = entries;
    m_model.setEntries(entries);
    Q_EMIT changed();
}

QCoro::Task<> HistoryController::_fetch() {
    // The time source is settled at the first load, not in the constructor, because
    // setTimeContext() can only run after construction. Later loads reuse this copy.
    if (m_fetches == 0)
        m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    // If load 2 starts while load 1 still waits, load 1 resumes holding 1 against a counter of 2
    // and leaves the state alone.
    const int fetch = ++m_fetches;
    m_loading = true;
    Q_EMIT changed();
    // The controller can be destroyed during the wait, so self must be tested before any member is
    // touched.
    QPointer<HistoryController> self(this);
    const HttpResponse response = co_await PagingApi(m_serverUrl, m_time.timings).pageHistory(500);
    if (!self)
        co_return;
    // A closed screen, or a later load that took over, changes nothing.
    if (!m_open || fetch != m_fetches) {
        Q_EMIT fetchFinished();
        co_return;
    }
    if (response.status == 200) {
        try {
            m_pages = PageHistory::readPages(parseJsonBody(response.body), m_time.clock->now());
            // Lowered before show(), whose changed() signal also announces the loading property.
            m_loading = false;
            show(m_pages); // the search text applies again at its next change
            Q_EMIT fetchFinished();
            co_return;
        } catch (const WireError &) {
            // the answer is dropped as a whole, as if none had come
        }
    }
    // Reached after a status other than 200 or a WireError: m_pages and the list keep their
    // earlier content, and only the loading flag falls.
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT fetchFinished();
}
