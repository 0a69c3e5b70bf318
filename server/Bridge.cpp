/*
 * Reads the day's appointments from an Open Dental database at intervals and turns changes between
 * two reads into signals for room notes and pages. Reads run on worker threads. Their answers come
 * back through a mailbox as queued calls, so the bridge's own state is touched on its own thread.
 * A poll goes from poll() through pollAnswered() or pollOverdue() to applyPoll(), which records
 * the outcome and sets the timer for the next one. Generation and job numbers sort out answers
 * that arrive too late. Polling begins with start(); settings given earlier are stored and wait
 * for it.
 */
#include "Bridge.h"

#include "BridgeWorker.h"
#include "Store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSslCertificate>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace mendora::server {

namespace {
const QString kSettingsKey = QStringLiteral("od_bridge");
// This host name selects the simulated database, but just when the server runs in demo mode.
const QString kDemoHost = QStringLiteral("demo");
constexpr int kMaxNote = 1000; // what a room's note holds

// 65536 characters, checked before the text is handed to the certificate parser.
constexpr qsizetype kMaxCaText = 64 * 1024;

// Drops needless decimals: 30000 ms gives "30" and 1500 ms gives "1.5".
QString seconds(std::chrono::milliseconds wait) {
    return QString::number(double(wait.count()) / 1000.0);
}

QString where(const BridgeSettings &s) {
    return QStringLiteral("%1:%2").arg(s.host).arg(s.port);
}
} // namespace

// Where the workers' answers go: to the bridge while it lives, nowhere once it is gone. A worker
// abandoned at its deadline may answer long after.
class BridgeMailbox {
  public:
    explicit BridgeMailbox(Bridge *bridge) : m_bridge(bridge) {}
    /// @brief Runs letter on the bridge's thread, unless the bridge is gone by then.
    void post(std::function<void(Bridge &)> letter) {
        // Held until the call is queued. Otherwise close() could run between the null check and
        // invokeMethod, and the worker would queue onto a bridge that is being destroyed.
        const std::lock_guard locker(m_lock);
        if (!m_bridge)
            return;
        // A letter still queued when the bridge goes is dropped with the bridge's posted events.
        Bridge *bridge = m_bridge;
        // Queued, so the letter runs later from the event loop of the bridge's thread and not on
        // the worker's thread.
        QMetaObject::invokeMethod(
            bridge, [bridge, letter = std::move(letter)] { letter(*bridge); }, Qt::QueuedConnection);
    }
    // Waits for a post in progress. Once it returns, no worker reaches the bridge through this
    // mailbox.
    void close() {
        const std::lock_guard locker(m_lock);
        m_bridge = nullptr;
    }

  private:
    // Guards m_bridge, which workers read on their threads and the bridge's destructor clears.
    std::mutex m_lock;
    Bridge *m_bridge;
};

// Builds settings from a request body or from the stored copy. A field that is absent keeps its
// default, and a value outside its range throws HttpError 400. An empty host passes, because it is
// how the bridge is switched off.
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
    // Not trimmed, unlike the other text fields: spaces at either end may belong to the password.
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
    s.tls = optBool(body, "tls").value_or(s.tls);
    s.tlsVerifyHost = optBool(body, "tls_verify_host").value_or(s.tlsVerifyHost);
    s.tlsCa = optString(body, "tls_ca").value_or(QString()).trimmed();
    // The size test comes first, so an oversized text is refused without being parsed. Text in
    // which no PEM certificate is found gives an empty list and is refused as well.
    if (!s.tlsCa.isEmpty() &&
        (s.tlsCa.size() > kMaxCaText || QSslCertificate::fromData(s.tlsCa.toLatin1(), QSsl::Pem).isEmpty()))
        throw HttpError(400, QStringLiteral("\"tls_ca\" must be the authority's certificate in PEM form"));
    // A null map is treated like an absent one and leaves the mapping empty.
    if (const auto it = body.find("operatory_map"); it != body.end() && !it->is_null()) {
        if (!it->is_object())
            throw HttpError(400, QStringLiteral("\"operatory_map\" must be an object"));
        for (const auto &[key, value] : it->items()) {
            if (!value.is_string())
                throw HttpError(400, QStringLiteral("\"operatory_map\" values must be room names"));
            const QString op = qstr(key).trimmed();
            const QString room = qstr(value.get<std::string>()).trimmed();
            // A pair with a blank side is skipped without an error, so a row left half filled does
            // not block saving.
            if (op.isEmpty() || room.isEmpty())
                continue;
            // Trimming can make two keys equal, such as "3" and " 3 ". The later room then
            // replaces the earlier one in its place, which keeps one entry per operatory for
            // roomFor().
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

// The names must match those fromBody() reads, since fromStored() loads this object through it. A
// field added to one has to be added to the other, or it returns to its default at the next start.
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
                {"tls", tls},
                {"tls_ca", str(tlsCa)},
                {"tls_verify_host", tlsVerifyHost},
                {"operatory_map", map}};
}

// Stored settings that no longer pass the checks give the defaults, so a bad record does not stop
// the constructor.
BridgeSettings BridgeSettings::fromStored(const Json &stored) {
    try {
        return fromBody(stored);
    } catch (const HttpError &) {
        return {};
    }
}

// Loads the stored settings but reads nothing from the database yet; that waits for start(). Time
// comes from the clock passed in, which decides what today is.
Bridge::Bridge(Store &store, const QString &dataDir, bool demo, BridgeTiming timing,
               std::function<qint64()> clock, QObject *parent)
    : QObject(parent), m_store(store), m_caDir(QDir(dataDir).filePath(QStringLiteral("bridge-ca"))),
      m_demo(demo), m_timing(timing), m_clock(std::move(clock)),
      m_mailbox(std::make_shared<BridgeMailbox>(this)) {
    // Single-shot, because applyPoll() starts it again after each poll has ended. Polls therefore
    // cannot pile up when a read takes longer than the interval.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, &Bridge::poll);
    m_pollDeadline = new QTimer(this);
    m_pollDeadline->setSingleShot(true);
    connect(m_pollDeadline, &QTimer::timeout, this, &Bridge::pollOverdue);
    if (const auto stored = m_store.setting(kSettingsKey)) {
        const QByteArray bytes = stored->toUtf8();
        // With exceptions turned off, broken text gives a discarded value, which is not an object
        // and leaves the bridge unconfigured.
        const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (json.is_object()) {
            m_settings = BridgeSettings::fromStored(json);
            m_configured = !m_settings.host.isEmpty();
        }
    }
}

Bridge::~Bridge() {
    // Nothing waits for a worker: one may be stuck on a database that never answers. Their answers
    // go nowhere from now on, and each thread ends, with its connection, when its database lets go.
    m_mailbox->close();
    // Jobs still running hold the mailbox through their own shared pointer, so it outlives the
    // bridge and quietly drops what they post.
    retirePollWorker();
    for (auto &[id, pending] : m_tests)
        pending.worker->retire();
}

// Both conditions count: outside demo mode a host named "demo" is contacted like any other.
bool Bridge::simulated() const {
    return m_demo && m_settings.host == kDemoHost;
}

// Copies what a worker needs into one value, so its thread never reads the bridge's settings.
// Calling it may write the authority file, through caFileFor().
OdTarget Bridge::target(const BridgeSettings &s) const {
    OdTarget t;
    t.host = s.host;
    t.port = s.port;
    t.user = s.user;
    t.password = s.password;
    t.database = s.database;
    t.connectTimeoutSeconds = int(m_timing.connectTimeout.count());
    t.readTimeoutSeconds = int(m_timing.readTimeout.count());
    t.tls = s.tls;
    t.caFile = caFileFor(s);
    t.verifyHost = s.tlsVerifyHost;
    return t;
}

// Gives the path of the authority's file, writing it on first use. The path is empty when TLS is
// off, when no authority is set, or when the file cannot be written.
QString Bridge::caFileFor(const BridgeSettings &s) const {
    if (!s.tls || s.tlsCa.isEmpty())
        return {};
    // The client library reads the authority from a file: one per certificate, named by its hash,
    // in the server's own data folder.
    const QByteArray pem = s.tlsCa.toLatin1();
    // The name is the first 32 hex digits of the SHA-256 hash. A changed certificate gets a new
    // path, so a file already in use is not rewritten.
    const QString path = QDir(m_caDir).filePath(
        QString::fromLatin1(QCryptographicHash::hash(pem, QCryptographicHash::Sha256).toHex().left(32)) +
        QStringLiteral(".pem"));
    if (QFile::exists(path))
        return path;
    QDir().mkpath(m_caDir);
    // QSaveFile puts the content in place at commit(), so a failed write leaves no partial file
    // for the exists() test above to accept later.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pem) != pem.size() || !file.commit()) {
        qCWarning(lcServer).noquote() << "bridge: cannot write the database's authority to" << path;
        return {};
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Stores first and switches afterwards: if storing throws, the old settings stay in force and
// their polling goes on. An empty host ends with the bridge unconfigured and no poll scheduled.
void Bridge::configure(const BridgeSettings &settings) {
    m_store.setSetting(kSettingsKey, dumpText(settings.toStored()));
    m_settings = settings;
    m_configured = !settings.host.isEmpty();
    restartPolling();
}

// Leaves an existing configuration alone, so settings saved earlier survive a restart in demo
// mode.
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

// Forgets what was learned with the former settings and begins again. Raising the generation makes
// applyPoll() ignore results that belong to them.
void Bridge::restartPolling() {
    ++m_generation;
    m_polledOnce = false;
    m_learned = false;
    m_connected = false;
    m_error.clear();
    m_encrypted = false;
    m_todayAnswer = Json();
    // Cleared together with m_learned, so the first good poll takes stock again and does not
    // report patients already seated as new.
    m_seen.clear();
    m_pollTimer->stop();
    // A poll out with the old settings may be stuck: the new ones get a fresh worker and connection.
    retirePollWorker();
    // Forgets the stuck worker of the old settings, which would otherwise hold back the first poll
    // of the new ones.
    m_stuckPoll.reset();
    if (!m_started)
        return;
    if (m_configured && !simulated()) {
        qCInfo(lcServer).noquote() << "bridge: reading Open Dental at" << where(m_settings) << "database"
                                   << m_settings.database << "as" << m_settings.user << "every"
                                   << m_settings.pollInterval << "s"
                                   << (m_settings.tls ? "over TLS" : "over a plain link");
        // A delay of 0 runs poll() from the event loop, after the caller of configure() or start()
        // has finished.
        m_pollTimer->start(0);
    }
}

// Lets go of the worker without waiting for it. If job 7 is out, the number becomes 8, and
// pollAnswered() drops the answer that still carries 7.
void Bridge::retirePollWorker() {
    ++m_pollJob; // an answer still to come is dropped
    m_pollDeadline->stop();
    if (m_pollWorker)
        m_pollWorker->retire();
    m_pollWorker.reset();
}

// Starts one read, or reports at once why none can start. Each path past the first check leads to
// applyPoll(), directly or through the answer or the deadline, and that keeps the timer going.
void Bridge::poll() {
    if (!m_configured || simulated())
        return;
    // m_stuckPoll does not keep the worker alive. It expires when the thread lets go, and the next
    // poll may then start a fresh worker.
    if (!m_pollWorker && !m_stuckPoll.expired()) {
        // The database still holds the last read: one stuck worker per setting is enough.
        applyPoll(m_generation, overdue());
        return;
    }
    if (!m_pollWorker)
        m_pollWorker = BridgeWorker::start();
    if (!m_pollWorker) {
        OdSchedule busy;
        busy.error = QStringLiteral("Earlier reads of the database have not ended; trying again.");
        applyPoll(m_generation, busy);
        return;
    }
    // These values are copied into the job, because the bridge's members may change, or the bridge
    // be gone, while the worker runs.
    const int generation = m_generation;
    const int job = ++m_pollJob;
    const OdTarget t = target(m_settings);
    const QDate day = localDate();
    m_pollWorker->run([mailbox = m_mailbox, generation, job, t, day](auto &connection) {
        // The worker keeps its connection from one job to the next. It is replaced when there is
        // none yet or when the target differs.
        if (!connection || !(connection->target() == t))
            connection = std::make_unique<OpenDentalConnection>(t);
        const OdSchedule schedule = connection->readDay(day);
        mailbox->post(
            [generation, job, schedule](Bridge &bridge) { bridge.pollAnswered(generation, job, schedule); });
    });
    // Covers the whole job, connecting included. pollAnswered() stops it, and otherwise
    // pollOverdue() runs.
    m_pollDeadline->start(m_timing.pollDeadline);
}

// The job number is checked before the deadline is stopped, so a late answer cannot stop the
// deadline of a newer read.
void Bridge::pollAnswered(int generation, int job, const OdSchedule &schedule) {
    if (job != m_pollJob)
        return; // abandoned at its deadline, or its settings are gone
    m_pollDeadline->stop();
    applyPoll(generation, schedule);
}

void Bridge::pollOverdue() {
    // The database holds the read: leave the worker to it, and read with a fresh one once it lets go.
    m_stuckPoll = m_pollWorker;
    // Has to follow the assignment above: retiring resets m_pollWorker, and m_stuckPoll would have
    // no worker left to watch.
    retirePollWorker();
    applyPoll(m_generation, overdue());
}

OdSchedule Bridge::overdue() const {
    OdSchedule late;
    late.error =
        QStringLiteral("The database did not answer within %1 seconds.").arg(seconds(m_timing.pollDeadline));
    return late;
}

// Takes the result of each poll, good or bad. Besides recording the state it starts the timer for
// the next poll, so leaving early for a current generation would end polling.
void Bridge::applyPoll(int generation, const OdSchedule &schedule) {
    if (generation != m_generation)
        return; // read with settings that are gone
    if (schedule.ok) {
        if (!m_connected)
            qCInfo(lcServer).noquote()
                << QStringLiteral("bridge: connected to %1 (%2), %3 appointments today")
                       .arg(where(m_settings), schedule.serverVersion)
                       .arg(schedule.appointments.size());
        // An exception here must not get past this point, or the timer below would not be started.
        // m_seen is then still the former picture, so the same changes are compared again at the
        // next poll.
        try {
            applyEffects(schedule);
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "bridge: cannot update the board:" << e.what();
        }
        // Warns on a new connection or when an encrypted link turns plain, not at each poll. It
        // needs the old values, so it stands before the assignments below.
        if (!schedule.encrypted && (!m_connected || m_encrypted != schedule.encrypted))
            qCWarning(lcServer).noquote() << "bridge: the link to the database is not encrypted";
        m_connected = true;
        m_encrypted = schedule.encrypted;
        m_error.clear();
        m_todayAnswer = scheduleAnswer(schedule); // built once here, not for every client asking
    } else {
        // Logged when the connection is lost or the error text changes, so a long outage does not
        // repeat the same line at each poll.
        if (m_connected || schedule.error != m_error)
            qCWarning(lcServer).noquote()
                << "bridge: cannot read Open Dental at" << where(m_settings) << "-" << schedule.error;
        // m_todayAnswer is left as it was, so clients keep seeing the last good schedule during an
        // outage.
        m_connected = false;
        m_encrypted = false;
        m_error = schedule.error;
    }
    m_polledOnce = true;
    // The wait counts from the end of this poll, not from its start.
    m_pollTimer->start(m_timing.second * m_settings.pollInterval);
    emit polled();
}

// Keys are text and are compared with the plain decimal form: operatory 3 matches "3" but not
// "03". No match gives an empty name.
QString Bridge::roomFor(qint64 operatory) const {
    const QString key = QString::number(operatory);
    for (const auto &[op, room] : m_settings.operatoryMap)
        if (op == key)
            return room;
    return {};
}

// The same appointment must always give the same text, because applyEffects() recognises its own
// note by building it again. Cutting to kMaxNote here keeps that comparison true for long names.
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
        // Recorded before the room is looked up, so an appointment in an unmapped operatory is
        // known when it moves to a mapped one.
        seen[a.aptNum] = Seen{code, a.operatoryNum};
        const QString roomName = roomFor(a.operatoryNum);
        const Room *room = nullptr;
        // Rooms are matched by exact name, capitals included, so renaming a room cuts it off from
        // the map until the map is changed too.
        for (const Room &r : m_store.rooms())
            if (!roomName.isEmpty() && r.name == roomName)
                room = &r;
        if (!room)
            continue; // not mapped, or the room has left the board
        // Copied so that the second signal below does not read through room after the slots of the
        // first have run.
        const qint64 roomId = room->id;
        // Without a patient's name there is nothing to show: the provider alone would only wipe a
        // note staff wrote.
        const bool named = !patientName(a).isEmpty();
        if (learnOnly) {
            if (code == wire::kInChair && named && room->stickyNote.isEmpty())
                emit roomNoteWanted(roomId, noteFor(a, m_settings.showProvider));
            continue;
        }
        // Three cases count as a seating: an appointment first seen in the chair, one whose status
        // changed to it, and one that moved while seated. If appointment 51 was in the chair in
        // operatory 3 and is now in 4, the room of 4 gets the note and the page.
        const auto before = m_seen.find(a.aptNum);
        const bool known = before != m_seen.end();
        if (code == wire::kInChair &&
            (!known || before->second.code != wire::kInChair || before->second.operatory != a.operatoryNum)) {
            if (named)
                emit roomNoteWanted(roomId, noteFor(a, m_settings.showProvider));
            // Does not depend on the name: a seating without one still pages the room.
            if (m_settings.autoAlertOnSeated)
                emit seatedPageWanted(roomId);
        } else if (code == wire::kDone && known && before->second.code != wire::kDone &&
                   m_settings.autoClearOnComplete) {
            // Only the note this appointment put there: not a note staff wrote since, nor the next
            // patient's when checkout is entered late.
            const QString note = room->stickyNote;
            // Both forms are tried because show_provider may have been switched since the note was
            // written. "Ann Lee (DP)" is still recognised after the provider was turned off.
            if (!note.isEmpty() && (note == noteFor(a, true) || note == noteFor(a, false)))
                emit roomNoteWanted(roomId, QString());
        }
    }
    // Replaced as a whole, so appointments gone from the schedule are forgotten, yesterday's
    // included. It comes last so that an exception above leaves the former picture in place.
    m_seen = std::move(seen);
    m_learned = true;
}

Json Bridge::status() const {
    Json map = Json::object();
    for (const auto &[op, room] : m_settings.operatoryMap)
        map[str(op)] = str(room);
    // A simulated database counts as connected although no poll ever sets m_connected for it.
    const bool connected = m_configured && (simulated() || m_connected);
    // Before the first result there is no error to show, so the text says that connecting is under
    // way. It stays empty when connected or not configured.
    QString error;
    if (m_configured && !connected)
        error = m_polledOnce || !m_error.isEmpty() ? m_error : QStringLiteral("Connecting to the database…");
    return Json{{"configured", m_configured},
                {"db_connected", connected},
                {"db_error", str(error)},
                // Whether the link to the database is TLS (false until connected, and when simulated).
                {"db_encrypted", connected && !simulated() && m_encrypted},
                // The database's user and port stay on the server: no screen needs them back.
                {"host", str(m_settings.host)},
                {"database", str(m_settings.database)},
                {"poll_interval", m_settings.pollInterval},
                {"show_provider", m_settings.showProvider},
                {"auto_alert_on_seated", m_settings.autoAlertOnSeated},
                {"auto_clear_on_complete", m_settings.autoClearOnComplete},
                {"tls", m_settings.tls},
                {"tls_ca", str(m_settings.tlsCa)}, // a certificate: public
                {"tls_verify_host", m_settings.tlsVerifyHost},
                {"operatory_map", map},
                {"simulated", simulated()}};
}

QDate Bridge::localDate() const {
    return QDateTime::fromMSecsSinceEpoch(m_clock()).date();
}

// Answers from memory and never waits for the database. Until the first good poll, or without a
// configuration, the list is empty and carries the current date.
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
        // An operatory that is not mapped is shown under its own name from the database.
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

// Depends on nothing but the map, the date and the time, so repeated calls agree and statuses move
// on as the clock does.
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
    // Counts on across operatories, which keeps the appointment numbers unique and varies the
    // names.
    int i = 0;
    for (const auto &[op, room] : m_settings.operatoryMap) {
        for (int slot = 0; slot < 2; ++slot, ++i) {
            // i = 0 to 3 give 8:00, 11:30, 14:00 and 8:30. The two slots of one operatory always
            // start at least two and a half hours apart, so they do not overlap.
            const QTime start(8 + (i * 3) % 9, (i % 2) * 30);
            const QDateTime begins(date, start);
            const QDateTime ends = begins.addSecs(60 * 60);
            int code = 1;
            QString status = QStringLiteral("Scheduled");
            // An 8:00 appointment is in the chair from 8:00 and complete from 9:00 sharp.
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
    // The zero-padded format, year first, sorts as text in order of time. Equal starts, such as i
    // = 0 and i = 6, keep the order of the map.
    std::stable_sort(appointments.begin(), appointments.end(), [](const Json &a, const Json &b) {
        return a["apt_datetime"].get<std::string>() < b["apt_datetime"].get<std::string>();
    });
    return Json{{"date", str(date.toString(Qt::ISODate))}, {"appointments", appointments}};
}

// Tries settings with one read and leaves the running configuration alone. done is called before
// this returns when no read can or need be made, and later through testAnswered() otherwise.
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
    const QString at = QStringLiteral("%1 at %2").arg(settings.database, where(settings));
    // A worker of its own, so the test neither waits behind a poll nor touches the poll's
    // connection.
    const std::shared_ptr<BridgeWorker> worker = BridgeWorker::start();
    if (!worker) {
        done(false, QStringLiteral("Cannot read Open Dental from %1: earlier reads of the database have not "
                                   "ended yet. Try again in a minute.")
                        .arg(at));
        return;
    }
    const int id = ++m_lastTest;
    m_tests[id] = PendingTest{context, std::move(done), worker};
    const OdTarget t = target(settings);
    const QDate day = localDate();
    worker->run([mailbox = m_mailbox, id, t, at, day](auto &) {
        OdSchedule schedule;
        {
            // The inner block closes the connection before the answer is posted.
            OpenDentalConnection connection(t);
            schedule = connection.readDay(day);
        }
        const QString message =
            schedule.ok ? QStringLiteral("Connected to %1 (%2%3): %4 appointments today.")
                              .arg(at, schedule.serverVersion,
                                   schedule.encrypted ? QStringLiteral(", encrypted")
                                                      : QStringLiteral(", not encrypted"))
                              .arg(schedule.appointments.size())
                        : QStringLiteral("Cannot read Open Dental from %1: %2").arg(at, schedule.error);
        mailbox->post(
            [id, ok = schedule.ok, message](Bridge &bridge) { bridge.testAnswered(id, ok, message); });
    });
    worker->finish(); // one job: the thread ends after it
    // Not cancelled by an answer: it then finds its id gone and does nothing. Tied to this, it
    // does not fire once the bridge is destroyed.
    QTimer::singleShot(m_timing.testDeadline, this, [this, id, at] {
        testAnswered(id, false,
                     QStringLiteral("Cannot read Open Dental from %1: the database did not answer within %2 "
                                    "seconds.")
                         .arg(at, seconds(m_timing.testDeadline)));
    });
}

// Called by the worker's answer and by the deadline. Whichever comes first removes the entry, so
// done runs at most once per test.
void Bridge::testAnswered(int id, bool ok, const QString &message) {
    const auto it = m_tests.find(id);
    if (it == m_tests.end())
        return; // answered already, or overdue
    // Moved out and erased before done runs, so done may start another test and change m_tests
    // without disturbing this call.
    const PendingTest pending = std::move(it->second);
    m_tests.erase(it);
    if (pending.context)
        pending.done(ok, message);
}

} // namespace mendora::server
