#include "Bridge.h"

#include "Store.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace mendora::server {

namespace {
const QString kSettingsKey = QStringLiteral("od_bridge");
const QString kDemoHost = QStringLiteral("demo");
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

Bridge::Bridge(Store &store, bool demo, std::function<qint64()> clock, QObject *parent)
    : QObject(parent), m_store(store), m_demo(demo), m_clock(std::move(clock)) {
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &Bridge::probe);
    if (const auto stored = m_store.setting(kSettingsKey)) {
        const QByteArray bytes = stored->toUtf8();
        const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (json.is_object()) {
            m_settings = BridgeSettings::fromStored(json);
            m_configured = !m_settings.host.isEmpty();
        }
    }
    if (m_configured)
        QTimer::singleShot(0, this, &Bridge::probe);
}

bool Bridge::simulated() const {
    return m_demo && m_settings.host == kDemoHost;
}

void Bridge::configure(const BridgeSettings &settings) {
    m_store.setSetting(kSettingsKey, dumpText(settings.toStored()));
    m_settings = settings;
    m_configured = !settings.host.isEmpty();
    m_reachable = false;
    m_error.clear();
    ++m_probeGeneration;
    if (m_configured)
        probe();
    else
        m_pollTimer->stop();
}

void Bridge::seedDemo(const std::vector<std::pair<QString, QString>> &operatoryMap) {
    if (m_configured)
        return;
    BridgeSettings s;
    s.host = kDemoHost;
    s.operatoryMap = operatoryMap;
    configure(s);
}

void Bridge::probe() {
    if (!m_configured)
        return;
    m_pollTimer->start(std::chrono::seconds(std::max(30, m_settings.pollInterval)));
    if (simulated()) {
        m_reachable = true;
        m_error.clear();
        return;
    }
    const int generation = ++m_probeGeneration;
    test(m_settings, this, [this, generation](bool ok, const QString &message) {
        if (generation != m_probeGeneration)
            return; // settings changed meanwhile
        m_reachable = ok;
        m_error = ok ? QStringLiteral("MySQL answers at %1:%2, but this server version does not read the "
                                      "Open Dental schedule yet.")
                           .arg(m_settings.host)
                           .arg(m_settings.port)
                     : message;
    });
}

Json Bridge::status() const {
    Json map = Json::object();
    for (const auto &[op, room] : m_settings.operatoryMap)
        map[str(op)] = str(room);
    const bool connected = m_configured && simulated();
    QString error;
    if (m_configured && !connected)
        error = m_error.isEmpty() ? QStringLiteral("Checking the database host…") : m_error;
    return Json{{"configured", m_configured},
                {"db_connected", connected},
                {"db_error", str(error)},
                {"host", str(m_settings.host)},
                {"port", m_settings.port},
                {"user", str(m_settings.user)},
                {"database", str(m_settings.database)},
                {"poll_interval", m_settings.pollInterval},
                {"show_provider", m_settings.showProvider},
                {"auto_alert_on_seated", m_settings.autoAlertOnSeated},
                {"auto_clear_on_complete", m_settings.autoClearOnComplete},
                {"operatory_map", map},
                {"simulated", simulated()}};
}

Json Bridge::today() const {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock());
    const QDate date = now.date();
    Json appointments = Json::array();
    if (m_configured && simulated()) {
        // A made-up day: two appointments per mapped operatory; those already over are complete,
        // the current one is in the chair, the rest are scheduled.
        static const char *const patients[] = {
            "Avery Brooks", "Jordan Ellis",  "Morgan Reyes", "Casey Nguyen", "Riley Carter",
            "Taylor Diaz",  "Jamie Fischer", "Quinn Harper", "Drew Kim",     "Alex Novak"};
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
    }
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
    auto *socket = new QTcpSocket(this);
    auto finished = std::make_shared<bool>(false);
    const QString where = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    QPointer<QObject> guard(context);
    auto finish = [socket, finished, guard, done](bool ok, const QString &message) {
        if (*finished)
            return;
        *finished = true;
        socket->abort();
        socket->deleteLater();
        if (guard)
            done(ok, message);
    };
    connect(socket, &QTcpSocket::connected, socket, [finish, where] {
        finish(true, QStringLiteral("Reached the database server at %1.").arg(where));
    });
    connect(socket, &QTcpSocket::errorOccurred, socket, [finish, socket, where] {
        finish(false, QStringLiteral("Cannot reach %1: %2").arg(where, socket->errorString()));
    });
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_probeTimeout).count() / 1000.0;
    QTimer::singleShot(m_probeTimeout, socket, [finish, where, seconds] {
        finish(false, QStringLiteral("No answer from %1 within %2 s.").arg(where).arg(seconds));
    });
    socket->connectToHost(settings.host, quint16(settings.port));
}

} // namespace mendora::server
