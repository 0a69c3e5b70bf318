#include "Bridge.h"

#include "Store.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace mendora::server {

namespace {
const QString kSettingsKey = QStringLiteral("od_bridge");
const QString kDemoHost = QStringLiteral("demo");
constexpr int kMaxNote = 1000; // what a room's note holds

// Owns the poller's one database connection; lives on the poll thread, where it is made, used and
// destroyed.
class ScheduleReader : public QObject {
  public:
    OdSchedule read(const OdTarget &target, const QDate &day) {
        if (!m_connection || !(m_connection->target() == target))
            m_connection = std::make_unique<OpenDentalConnection>(target);
        return m_connection->readDay(day);
    }
    void forget() { m_connection.reset(); }

  private:
    std::unique_ptr<OpenDentalConnection> m_connection;
};

QString where(const BridgeSettings &s) {
    return QStringLiteral("%1:%2").arg(s.host).arg(s.port);
}
} // namespace

BridgeSettings BridgeSettings::fromBody(const Json &body) {
    BridgeSettings s;
    s.host = optString(body, "host").value_or(QString()).trimmed();
    if (s.host.size() > 253)
        throw HttpError(400, QStringLiteral("\"host\" is too long"));
    if (const auto port = optInt(body, "port")) {
        if (*port < 1 || *port > 65535)
            throw HttpError(400, QStringLiteral("\"port\" must be between 1 and 65535"));
        s.port = int(*port);
    }
    s.user = optString(body, "user").value_or(s.user).trimmed();
    s.password = optString(body, "password").value_or(QString());
    s.database = optString(body, "database").value_or(s.database).trimmed();
    if (const auto poll = optInt(body, "poll_interval")) {
        if (*poll < 1 || *poll > 3600)
            throw HttpError(400, QStringLiteral("\"poll_interval\" must be between 1 and 3600 seconds"));
        s.pollInterval = int(*poll);
    }
    s.showProvider = optBool(body, "show_provider").value_or(s.showProvider);
    s.autoAlertOnSeated = optBool(body, "auto_alert_on_seated").value_or(s.autoAlertOnSeated);
    s.autoClearOnComplete = optBool(body, "auto_clear_on_complete").value_or(s.autoClearOnComplete);
    if (const auto it = body.find("operatory_map"); it != body.end() && !it->is_null()) {
        if (!it->is_object())
            throw HttpError(400, QStringLiteral("\"operatory_map\" must be an object"));
        for (const auto &[key, value] : it->items()) {
            if (!value.is_string())
                throw HttpError(400, QStringLiteral("\"operatory_map\" values must be room names"));
            const QString op = qstr(key).trimmed();
            const QString room = qstr(value.get<std::string>()).trimmed();
            if (op.isEmpty() || room.isEmpty())
                continue;
            bool replaced = false;
            for (auto &entry : s.operatoryMap)
                if (entry.first == op) {
                    entry.second = room;
                    replaced = true;
                }
            if (!replaced)
                s.operatoryMap.emplace_back(op, room);
        }
    }
    return s;
}

Json BridgeSettings::toStored() const {
    Json map = Json::object();
    for (const auto &[op, room] : operatoryMap)
        map[str(op)] = str(room);
    return Json{{"host", str(host)},
                {"port", port},
                {"user", str(user)},
                {"password", str(password)},
                {"database", str(database)},
                {"poll_interval", pollInterval},
                {"show_provider", showProvider},
                {"auto_alert_on_seated", autoAlertOnSeated},
                {"auto_clear_on_complete", autoClearOnComplete},
                {"operatory_map", map}};
}

BridgeSettings BridgeSettings::fromStored(const Json &stored) {
    try {
        return fromBody(stored);
    } catch (const HttpError &) {
        return {};
    }
}

Bridge::Bridge(Store &store, bool demo, BridgeTiming timing, std::function<qint64()> clock, QObject *parent)
    : QObject(parent), m_store(store), m_demo(demo), m_timing(timing), m_clock(std::move(clock)) {
    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, &Bridge::poll);
    if (const auto stored = m_store.setting(kSettingsKey)) {
        const QByteArray bytes = stored->toUtf8();
        const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (json.is_object()) {
            m_settings = BridgeSettings::fromStored(json);
            m_configured = !m_settings.host.isEmpty();
        }
    }
}

Bridge::~Bridge() {
    // Their answers are queued to this object: let the workers finish before it goes. A worker in
    // the middle of a read ends within the database time limits.
    if (m_testPool)
        m_testPool->waitForDone();
    if (m_pollThread) {
        m_pollThread->quit();
        m_pollThread->wait();
    }
}

bool Bridge::simulated() const {
    return m_demo && m_settings.host == kDemoHost;
}

OdTarget Bridge::target(const BridgeSettings &s) const {
    OdTarget t;
    t.host = s.host;
    t.port = s.port;
    t.user = s.user;
    t.password = s.password;
    t.database = s.database;
    t.connectTimeoutSeconds = int(m_timing.connectTimeout.count());
    t.readTimeoutSeconds = int(m_timing.readTimeout.count());
    return t;
}

void Bridge::ensureWorkers() {
    if (m_pollThread)
        return;
    m_pollThread = new QThread(this);
    m_pollThread->setObjectName(QStringLiteral("mendora-bridge"));
    auto *reader = new ScheduleReader;
    reader->moveToThread(m_pollThread);
    // Destroyed on its own thread, with the connection it made there.
    connect(
        m_pollThread, &QThread::finished, reader, [reader] { delete reader; }, Qt::DirectConnection);
    m_reader = reader;
    m_pollThread->start();
    m_testPool = new QThreadPool(this);
    m_testPool->setMaxThreadCount(2);
}

void Bridge::configure(const BridgeSettings &settings) {
    m_store.setSetting(kSettingsKey, dumpText(settings.toStored()));
    m_settings = settings;
    m_configured = !settings.host.isEmpty();
    restartPolling();
}

void Bridge::seedDemo(const std::vector<std::pair<QString, QString>> &operatoryMap) {
    if (m_configured)
        return;
    BridgeSettings s;
    s.host = kDemoHost;
    s.operatoryMap = operatoryMap;
    configure(s);
}

void Bridge::start() {
    m_started = true;
    restartPolling();
}

void Bridge::restartPolling() {
    ++m_generation;
    m_polledOnce = false;
    m_learned = false;
    m_connected = false;
    m_error.clear();
    m_todayAnswer = Json();
    m_seen.clear();
    m_pollTimer->stop();
    if (!m_started)
        return;
    if (m_configured && !simulated()) {
        qCInfo(lcServer).noquote() << "bridge: reading Open Dental at" << where(m_settings) << "database"
                                   << m_settings.database << "as" << m_settings.user << "every"
                                   << m_settings.pollInterval << "s";
        m_pollTimer->start(0);
    } else if (m_reader) {
        auto *reader = static_cast<ScheduleReader *>(m_reader);
        QMetaObject::invokeMethod(
            reader, [reader] { reader->forget(); }, Qt::QueuedConnection);
    }
}

void Bridge::poll() {
    if (!m_configured || simulated())
        return;
    ensureWorkers();
    const int generation = m_generation;
    const OdTarget t = target(m_settings);
    const QDate day = localDate();
    auto *reader = static_cast<ScheduleReader *>(m_reader);
    // Runs on the poll thread; the answer comes back to this thread. This object outlives the
    // thread (see the destructor), so posting to it from there is safe.
    QMetaObject::invokeMethod(
        reader,
        [this, reader, generation, t, day] {
            const OdSchedule schedule = reader->read(t, day);
            QMetaObject::invokeMethod(
                this, [this, generation, schedule] { applyPoll(generation, schedule); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Bridge::applyPoll(int generation, const OdSchedule &schedule) {
    if (generation != m_generation)
        return; // read with settings that are gone
    if (schedule.ok) {
        if (!m_connected)
            qCInfo(lcServer).noquote()
                << QStringLiteral("bridge: connected to %1 (%2), %3 appointments today")
                       .arg(where(m_settings), schedule.serverVersion)
                       .arg(schedule.appointments.size());
        try {
            applyEffects(schedule);
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "bridge: cannot update the board:" << e.what();
        }
        m_connected = true;
        m_error.clear();
        m_todayAnswer = scheduleAnswer(schedule); // built once here, not for every client asking
    } else {
        if (m_connected || schedule.error != m_error)
            qCWarning(lcServer).noquote()
                << "bridge: cannot read Open Dental at" << where(m_settings) << "-" << schedule.error;
        m_connected = false;
        m_error = schedule.error;
    }
    m_polledOnce = true;
    m_pollTimer->start(m_timing.second * m_settings.pollInterval);
    emit polled();
}

QString Bridge::roomFor(qint64 operatory) const {
    const QString key = QString::number(operatory);
    for (const auto &[op, room] : m_settings.operatoryMap)
        if (op == key)
            return room;
    return {};
}

QString Bridge::noteFor(const OdAppointment &a, bool withProvider) const {
    QString note = patientName(a);
    if (withProvider && !a.provider.trimmed().isEmpty())
        note += QStringLiteral(" (%1)").arg(a.provider.trimmed());
    return note.left(kMaxNote);
}

void Bridge::applyEffects(const OdSchedule &schedule) {
    // Changes between two successful polls act on the board. The first poll after a start or a new
    // configuration learns where things stand: a patient already in the chair is shown in a room
    // whose note is free, but not paged again, and no note is cleared. A poll that fails keeps what
    // the last good one saw, so a seating during a short outage still shows once the database answers.
    const bool learnOnly = !m_learned;
    std::unordered_map<qint64, Seen> seen;
    for (const OdAppointment &a : schedule.appointments) {
        const int code = wireStatus(a).code;
        seen[a.aptNum] = Seen{code, a.operatoryNum};
        const QString roomName = roomFor(a.operatoryNum);
        const Room *room = nullptr;
        for (const Room &r : m_store.rooms())
            if (!roomName.isEmpty() && r.name == roomName)
                room = &r;
        if (!room)
            continue; // not mapped, or the room has left the board
        const qint64 roomId = room->id;
        // Without a patient's name there is nothing to show: the provider alone would only wipe a
        // note staff wrote.
        const bool named = !patientName(a).isEmpty();
        if (learnOnly) {
            if (code == wire::kInChair && named && room->stickyNote.isEmpty())
                emit roomNoteWanted(roomId, noteFor(a, m_settings.showProvider));
            continue;
        }
        const auto before = m_seen.find(a.aptNum);
        const bool known = before != m_seen.end();
        if (code == wire::kInChair &&
            (!known || before->second.code != wire::kInChair || before->second.operatory != a.operatoryNum)) {
            if (named)
                emit roomNoteWanted(roomId, noteFor(a, m_settings.showProvider));
            if (m_settings.autoAlertOnSeated)
                emit seatedPageWanted(roomId);
        } else if (code == wire::kDone && known && before->second.code != wire::kDone &&
                   m_settings.autoClearOnComplete) {
            // Only the note this appointment put there: not a note staff wrote since, nor the next
            // patient's when checkout is entered late.
            const QString note = room->stickyNote;
            if (!note.isEmpty() && (note == noteFor(a, true) || note == noteFor(a, false)))
                emit roomNoteWanted(roomId, QString());
        }
    }
    m_seen = std::move(seen);
    m_learned = true;
}

Json Bridge::status() const {
    Json map = Json::object();
    for (const auto &[op, room] : m_settings.operatoryMap)
        map[str(op)] = str(room);
    const bool connected = m_configured && (simulated() || m_connected);
    QString error;
    if (m_configured && !connected)
        error = m_polledOnce || !m_error.isEmpty() ? m_error : QStringLiteral("Connecting to the database…");
    return Json{{"configured", m_configured},
                {"db_connected", connected},
                {"db_error", str(error)},
                // The database's user and port stay on the server: no screen needs them back.
                {"host", str(m_settings.host)},
                {"database", str(m_settings.database)},
                {"poll_interval", m_settings.pollInterval},
                {"show_provider", m_settings.showProvider},
                {"auto_alert_on_seated", m_settings.autoAlertOnSeated},
                {"auto_clear_on_complete", m_settings.autoClearOnComplete},
                {"operatory_map", map},
                {"simulated", simulated()}};
}

QDate Bridge::localDate() const {
    return QDateTime::fromMSecsSinceEpoch(m_clock()).date();
}

Json Bridge::today() const {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock());
    if (m_configured && simulated())
        return simulatedDay(now.date(), now);
    if (m_configured && !m_todayAnswer.is_null())
        return m_todayAnswer;
    return Json{{"date", str(now.date().toString(Qt::ISODate))}, {"appointments", Json::array()}};
}

Json Bridge::scheduleAnswer(const OdSchedule &schedule) const {
    Json appointments = Json::array();
    for (const OdAppointment &a : schedule.appointments) {
        const WireStatus status = wireStatus(a);
        const QString room = roomFor(a.operatoryNum);
        appointments.push_back(Json{{"apt_num", a.aptNum},
                                    {"operatory_num", a.operatoryNum},
                                    {"room_name", str(room.isEmpty() ? a.operatoryName : room)},
                                    {"status", str(status.text)},
                                    {"status_code", status.code},
                                    {"apt_datetime", str(a.aptDateTime)},
                                    {"patient_name", str(patientName(a))},
                                    {"provider", str(a.provider)},
                                    {"procedure", str(a.procedures)}});
    }
    return Json{{"date", str(schedule.date.toString(Qt::ISODate))}, {"appointments", appointments}};
}

Json Bridge::simulatedDay(const QDate &date, const QDateTime &now) const {
    Json appointments = Json::array();
    // A made-up day: two appointments per mapped operatory; those already over are complete,
    // the current one is in the chair, the rest are scheduled.
    static const char *const patients[] = {"Avery Brooks", "Jordan Ellis", "Morgan Reyes",  "Casey Nguyen",
                                           "Riley Carter", "Taylor Diaz",  "Jamie Fischer", "Quinn Harper",
                                           "Drew Kim",     "Alex Novak"};
    static const char *const procedures[] = {"Comp Ex, 4BW",  "Prophy, FMX",  "Crown Prep #14",
                                             "Fill MO #30",   "Perio Maint",  "Ext #1",
                                             "Seat Crown #3", "Pano, Consult"};
    static const char *const providers[] = {"DP", "JL", "HYG1"};
    int i = 0;
    for (const auto &[op, room] : m_settings.operatoryMap) {
        for (int slot = 0; slot < 2; ++slot, ++i) {
            const QTime start(8 + (i * 3) % 9, (i % 2) * 30);
            const QDateTime begins(date, start);
            const QDateTime ends = begins.addSecs(60 * 60);
            int code = 1;
            QString status = QStringLiteral("Scheduled");
            if (ends <= now) {
                code = 4;
                status = QStringLiteral("Complete");
            } else if (begins <= now) {
                code = 2;
                status = QStringLiteral("In Chair");
            }
            appointments.push_back(
                Json{{"apt_num", 1000 + i},
                     {"operatory_num", op.toInt()},
                     {"room_name", str(room)},
                     {"status", str(status)},
                     {"status_code", code},
                     {"apt_datetime", str(begins.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))},
                     {"patient_name", patients[i % 10]},
                     {"provider", providers[i % 3]},
                     {"procedure", procedures[i % 8]}});
        }
    }
    std::stable_sort(appointments.begin(), appointments.end(), [](const Json &a, const Json &b) {
        return a["apt_datetime"].get<std::string>() < b["apt_datetime"].get<std::string>();
    });
    return Json{{"date", str(date.toString(Qt::ISODate))}, {"appointments", appointments}};
}

void Bridge::test(const BridgeSettings &settings, QObject *context,
                  std::function<void(bool, const QString &)> done) {
    if (settings.host.isEmpty()) {
        done(false, QStringLiteral("Enter the database host first."));
        return;
    }
    if (m_demo && settings.host == kDemoHost) {
        done(true, QStringLiteral("Demo database: the connection is simulated."));
        return;
    }
    ensureWorkers();
    const OdTarget t = target(settings);
    const QString at = QStringLiteral("%1 at %2").arg(settings.database, where(settings));
    const QDate day = localDate();
    QPointer<QObject> guard(context);
    m_testPool->start([this, t, at, day, guard, done] {
        OdSchedule schedule;
        {
            OpenDentalConnection connection(t);
            schedule = connection.readDay(day);
        }
        const QString message =
            schedule.ok ? QStringLiteral("Connected to %1 (%2): %3 appointments today.")
                              .arg(at, schedule.serverVersion)
                              .arg(schedule.appointments.size())
                        : QStringLiteral("Cannot read Open Dental from %1: %2").arg(at, schedule.error);
        const bool ok = schedule.ok;
        QMetaObject::invokeMethod(
            this,
            [guard, done, ok, message] {
                if (guard)
                    done(ok, message);
            },
            Qt::QueuedConnection);
    });
}

} // namespace mendora::server
