// The client's private memory at each step of a working day, beside a bare Qt Quick window's: the
// address screen, the sign-in screen, the dashboard signed in to the demo practice (eight rooms),
// each screen opened once and closed, 200 pages, 10 restarts of the server. Once with Qt's software
// renderer and once with OpenGL (on Linux without a GPU, Mesa's llvmpipe, as a first start: the
// renderer choice has stored nothing yet); OpenGL needs an X server in DISPLAY.
//
// Private memory is the process's Private_Clean + Private_Dirty (/proc/PID/smaps_rollup): the pages
// no other process shares, what the client alone takes from the PC while it runs beside the
// practice software all day. Pss is printed beside it; it shares the libraries' pages out among
// whatever else maps them, so it moves with the other programs running and is not the headline.
// Private_Clean has some of that too: a library page the client alone has read is private, and
// turns shared while another Qt program maps the same library (a test suite running beside the
// bench reads several MB lower). Private_Dirty, printed last, is the part no other program moves.
//
// Each run is a process of its own (a process picks its renderer once) that starts as the client's
// main() does and runs the real start-up chain, with its own settings and runtime folders, and is
// driven as a person would: the address typed and "Connect" pressed, a name chosen, the PIN typed,
// "Sign In" pressed, the title bar's buttons pressed, the back button. The real mendora-server with
// its demo practice runs as a child of it, restarted in place for the reconnects; the pages come
// from another process (python3) signed in as a colleague, as another PC would page.
//
//   memory_bench              both renderers, with the bare window beside each, and the software
//                             renderer once more on a day that opens no other screen: signed in,
//                             200 pages, 10 restarts (the working day of a treatment-room PC)
//   memory_bench software     one of them (software, opengl, pages)
// MEMORY_BENCH_WRAP="heaptrack -o FILE" runs the client under a memory profiler;
// MEMORY_BENCH_SMAPS=DIR keeps a copy of /proc/self/smaps at each step there, to see which mappings grow.
// The session keyring, the audio sink and, for OpenGL, the X server come from the environment.
#include "core/Spawn.h"
#include "platform/RendererChoice.h"
#include "platform/SingleInstance.h"
#include "shell/AppMain.h"
#include "shell/MendoraApplication.h"
#include "shell/QmlModules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <qcorotimer.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

struct Memory {
    qint64 privateKb = 0; // Private_Clean + Private_Dirty
    qint64 pssKb = 0;
    qint64 dirtyKb = 0; // Private_Dirty: written pages (heap, stacks, buffers), whatever else runs
};

Memory memoryOf(qint64 pid) {
    QFile file(pid ? QStringLiteral("/proc/%1/smaps_rollup").arg(pid)
                   : QStringLiteral("/proc/self/smaps_rollup"));
    Memory m;
    if (!file.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2)
            continue;
        const qint64 kb = f[1].toLongLong();
        if (f[0] == "Private_Clean:" || f[0] == "Private_Dirty:")
            m.privateKb += kb;
        if (f[0] == "Private_Dirty:")
            m.dirtyKb = kb;
        else if (f[0] == "Pss:")
            m.pssKb = kb;
    }
    return m;
}

/// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void runFor(int ms) {
    waitUntil([] { return false; }, ms);
}

// The client's own waits: back to its event loop, as when nobody touches it.
QCoro::Task<bool> until(std::function<bool()> done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    co_return true;
}

QCoro::Task<> pause(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

QList<QObject *> allObjects(QObject *root) {
    QList<QObject *> out{root};
    for (QObject *child : root->findChildren<QObject *>())
        out << child;
    return out;
}

/// The mendora-server with its demo practice on a free loopback port, stopped and started again in
/// place with the same data.
class Server {
  public:
    explicit Server(QString binary) : m_binary(std::move(binary)) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~Server() { stop(); }
    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mendora.server.info=false"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(m_binary, {QStringLiteral("--demo"), QStringLiteral("--no-discovery"),
                                   QStringLiteral("--data"), m_data.path(), QStringLiteral("--listen"),
                                   QStringLiteral("127.0.0.1:%1").arg(m_port)});
        if (!m_process.waitForStarted(10000))
            return false;
        // Blocking, without a nested event loop (where the client's deferred deletes would wait).
        for (int i = 0; i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

  private:
    QString m_binary;
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
};

// Another PC pages: signed in as a colleague, each page followed by its acknowledgement a moment
// later, round the rooms.
const char *const kPager = R"(
import json, sys, time, urllib.request
base, count = sys.argv[1], int(sys.argv[2])
def call(method, path, body=None, token=None):
    req = urllib.request.Request(base + path, method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Content-Type": "application/json", **({"X-MD-Session": token} if token else {})})
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read() or b"null")
token = call("POST", "/users/login", {"username": "tom", "pin": "4444"})["token"]
rooms = [r["id"] for r in call("GET", "/rooms", token=token)]
types = [t["id"] for t in call("GET", "/admin/button_types", token=call("POST", "/users/login",
         {"username": "drpatel", "pin": "1111"})["token"])]
for i in range(count):
    page = call("POST", "/pages", {"room_id": rooms[i % len(rooms)], "button_type_id": types[i % len(types)]}, token)
    time.sleep(0.04)
    call("POST", "/pages/%d/acknowledge" % page["page_id"], {}, token)
    time.sleep(0.01)
)";

class Driver {
  public:
    Driver(QQmlApplicationEngine &engine, Server &server, bool openScreens)
        : m_engine(engine), m_server(server), m_openScreens(openScreens) {}

    QQuickWindow *window() const {
        for (QWindow *top : QGuiApplication::topLevelWindows())
            if (auto *w = qobject_cast<QQuickWindow *>(top); w && w->isVisible())
                return w;
        return nullptr;
    }
    QObject *find(const QString &name, QObject *under = nullptr) const {
        QObject *root = under ? under : window();
        if (!root)
            return nullptr;
        for (QObject *o : allObjects(root))
            if (o->objectName() == name &&
                (!qobject_cast<QQuickItem *>(o) || qobject_cast<QQuickItem *>(o)->isVisible()))
                return o;
        return nullptr;
    }
    template <typename T>
    T *findType(QObject *under) const {
        for (QObject *o : allObjects(under))
            if (auto *t = qobject_cast<T *>(o))
                return t;
        return nullptr;
    }
    QObject *dashboard() const {
        QObject *screen = find(QStringLiteral("dashboardScreen"));
        if (!screen)
            return nullptr;
        for (QObject *o : allObjects(screen))
            if (std::strcmp(o->metaObject()->className(), "DashboardController") == 0)
                return o;
        return nullptr;
    }
    bool live() const {
        QObject *d = dashboard();
        return d && d->property("connected").toBool() && d->property("roomCount").toInt() == 8;
    }
    /// As a person presses it: the button's own click.
    QCoro::Task<bool> press(const QString &name) {
        QObject *button = nullptr;
        if (!co_await until([&] { return (button = find(name)) != nullptr; }))
            co_return fail("no button " + name);
        co_return QMetaObject::invokeMethod(button, "clicked") || fail("cannot press " + name);
    }
    QCoro::Task<bool> choose(const QString &dropDown, const QString &label) {
        QObject *box = nullptr;
        if (!co_await until([&] { return (box = find(dropDown)) && box->property("count").toInt() > 0; }))
            co_return fail("no entries in " + dropDown);
        for (int i = 0; i < box->property("count").toInt(); ++i) {
            QString text;
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            if (text == label) {
                box->setProperty("currentIndex", i);
                co_return QMetaObject::invokeMethod(box, "activated", Q_ARG(int, i));
            }
        }
        co_return fail(label + " is not in " + dropDown);
    }
    QCoro::Task<bool> type(const QString &field, const QString &text) {
        QObject *f = nullptr;
        if (!co_await until([&] { return (f = find(field)) != nullptr; }))
            co_return fail("no field " + field);
        // As typed: the text, then the field's edit signal where it has one.
        f->setProperty("text", text);
        if (f->metaObject()->indexOfSignal("textEdited()") >= 0)
            QMetaObject::invokeMethod(f, "textEdited");
        co_return true;
    }
    QCoro::Task<> settle(int ms = 1500) {
        co_await pause(ms);
        if (QQuickWindow *w = window())
            w->update();
        co_await pause(300);
    }
    void measure(const char *step) {
        const Memory m = memoryOf(0);
        // Where it goes, mapping by mapping: a copy of smaps at each step.
        if (const QString dir = qEnvironmentVariable("MEMORY_BENCH_SMAPS"); !dir.isEmpty()) {
            QFile in(QStringLiteral("/proc/self/smaps"));
            QFile out(
                QStringLiteral("%1/%2-%3.smaps")
                    .arg(dir)
                    .arg(++m_step, 2, 10, QChar(u'0'))
                    .arg(QString::fromLatin1(step).remove(QRegularExpression(QStringLiteral("[^a-z0-9]+")))));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(in.readAll());
        }
        std::printf("%s\t%lld\t%lld\t%lld\n", step, m.privateKb, m.pssKb, m.dirtyKb);
        std::fflush(stdout);
    }
    QString where() const {
        QObject *stack = find(QStringLiteral("screenStack"));
        auto *top = stack ? stack->property("currentItem").value<QObject *>() : nullptr;
        return top ? top->objectName() : QStringLiteral("none");
    }
    bool fail(const QString &why) {
        std::fprintf(stderr, "memory_bench: %s\n", qPrintable(why));
        m_failed = true;
        return false;
    }

    QCoro::Task<bool> run() {
        // The address screen, drawn and its controls loaded after the first frame.
        if (!co_await until([this] {
                return window() && window()->property("controlsReady").toBool() &&
                       find(QStringLiteral("addressField"));
            }))
            co_return fail(QStringLiteral("no address screen (window %1, controls %2)")
                               .arg(window() != nullptr)
                               .arg(window() && window()->property("controlsReady").toBool()));
        co_await settle();
        measure("address screen");

        if (!co_await type(QStringLiteral("addressField"), m_server.url()) ||
            !co_await press(QStringLiteral("connectButton")))
            co_return false;
        if (!co_await until([this] {
                QObject *users = find(QStringLiteral("userDropDown"));
                return users && users->property("count").toInt() > 0;
            }))
            co_return fail("no sign-in screen");
        co_await settle();
        measure("sign-in screen");

        // An administrator, so that Practice Setup is offered too.
        if (!co_await choose(QStringLiteral("userDropDown"), QStringLiteral("Dr. Priya Patel")) ||
            !co_await type(QStringLiteral("pinField"), QStringLiteral("1111")))
            co_return false;
        if (find(QStringLiteral("roomDropDown")))
            co_await choose(QStringLiteral("roomDropDown"), QStringLiteral("Front Desk"));
        if (!co_await press(QStringLiteral("signInButton")))
            co_return false;
        if (!co_await until([this] { return live(); }))
            co_return fail(
                QStringLiteral("the dashboard did not go live with eight rooms (screen %1, %2, %3 rooms)")
                    .arg(where(),
                         find(QStringLiteral("errorText"))
                             ? find(QStringLiteral("errorText"))->property("text").toString()
                             : QString(),
                         dashboard() ? dashboard()->property("roomCount").toString() : QString()));
        co_await settle(3000);
        measure("dashboard, signed in");

        const struct {
            const char *button, *screen, *step;
        } screens[] = {
            {"pageHistoryButton", "Page History", "+ history opened, closed"},
            {"analyticsButton", "Analytics", "+ analytics opened, closed"},
            {"staffChatButton", "Staff Chat", "+ chat opened, closed"},
            {"openDentalButton", "OpenDental Bridge", "+ bridge opened, closed"},
            {"soundSettingsButton", "Sound & Notifications", "+ settings opened, closed"},
            {"profileButton", "My Profile", "+ profile opened, closed"},
            {"helpButton", "Help", "+ help opened, closed"},
            {"practiceSetupButton", "Practice Setup", "+ practice setup opened, closed"},
        };
        QObject *stack = find(QStringLiteral("screenStack"));
        for (const auto &s : screens) {
            if (!m_openScreens)
                break;
            if (!co_await press(QString::fromLatin1(s.button)))
                co_return false;
            if (!co_await until([stack] { return stack->property("depth").toInt() == 2; }))
                co_return fail(QStringLiteral("%1 did not open").arg(QLatin1String(s.screen)));
            co_await settle(2500); // its loads answered and drawn
            // Back, as the screen's back button does.
            QMetaObject::invokeMethod(stack, "pop");
            if (!co_await until([stack] { return stack->property("depth").toInt() == 1; }))
                co_return fail(QStringLiteral("%1 did not close").arg(QLatin1String(s.screen)));
            co_await settle();
            measure(s.step);
        }

        QProcess pager;
        pager.setProcessChannelMode(QProcess::ForwardedChannels);
        pager.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPager),
                                                m_server.url(), QStringLiteral("200")});
        if (!co_await until([&] { return pager.state() == QProcess::NotRunning; }, 120000) ||
            pager.exitCode() != 0)
            co_return fail("the pages were not sent");
        co_await settle(4000); // the last tones and words heard
        measure("+ 200 pages");

        for (int i = 1; i <= 10; ++i) {
            m_server.stop();
            if (!co_await until([this] { return !dashboard()->property("connected").toBool(); }))
                co_return fail("the link did not notice the server stop");
            if (!m_server.start())
                co_return fail("the server did not start again");
            if (!co_await until([this] { return live(); }, 60000))
                co_return fail("the link did not come back");
            co_await settle();
            const QByteArray step = "+ restart " + QByteArray::number(i);
            measure(step.constData());
        }
        co_return true;
    }

  private:
    QQmlApplicationEngine &m_engine;
    Server &m_server;
    bool m_openScreens;
    bool m_failed = false;
    int m_step = 0;
};

// The child that is the client: main()'s steps, then the driver.
int runClient(int argc, char *argv[], bool openScreens) {
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    configureDrawing();
    MendoraApplication app(argc, argv);
    RendererChoice::applyStored();
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    const QList<QQmlComponent *> preloaded = preloadFirstScreen(engine);
    SingleInstance singleInstance;
    AppContext context{&engine, &singleInstance, preloaded};
    spawn(Startup::appMain(context));

    Server server(QStringLiteral(MENDORA_SERVER_BIN));
    if (!server.start()) {
        std::fprintf(stderr, "memory_bench: mendora-server did not start\n");
        return 1;
    }
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        spawn([](QQmlApplicationEngine &engine, Server &server, int &status,
                 bool openScreens) -> QCoro::Task<> {
            Driver driver(engine, server, openScreens);
            status = co_await driver.run() ? 0 : 1;
            QCoreApplication::exit(status);
        }(engine, server, status, openScreens));
    });
    app.exec();
    return status;
}

QProcessEnvironment environmentFor(const QString &renderer, const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(var), home.path());
    // A runtime folder of its own (the single-instance gate), the audio server kept where it was.
    if (!env.contains(QStringLiteral("PULSE_SERVER")) && env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") +
                                                       env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                                                       QStringLiteral("/pulse/native"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    const bool display = env.contains(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    if (renderer == u"software")
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    else
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    return env;
}

/// The bare window's private memory once it has drawn and sat for a moment.
Memory bareWindow(const QString &renderer) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(environmentFor(renderer, home));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MINIMAL_QUICK_BINARY), {});
    Memory m;
    if (!waitUntil([&] {
            return process.readAll().contains("first frame") || process.state() == QProcess::NotRunning;
        }))
        return m;
    runFor(1800);
    m = memoryOf(process.processId());
    process.kill();
    process.waitForFinished();
    return m;
}

struct Column {
    QString day; // software, opengl or pages
    Memory bare;
    QList<QPair<QByteArray, Memory>> steps;
    QString failure;
};

// `day`: "software" or "opengl", a whole day with that renderer; "pages", the software renderer on a
// day that opens no other screen.
Column runDay(const QString &self, const QString &day) {
    const QString renderer = day == u"pages" ? QStringLiteral("software") : day;
    Column column{day, bareWindow(renderer), {}, {}};
    QTemporaryDir home;
    QProcess client;
    client.setProcessEnvironment(environmentFor(renderer, home));
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // MEMORY_BENCH_WRAP: a command the client runs under, e.g. "heaptrack -o /tmp/client".
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("MEMORY_BENCH_WRAP"));
    command << self << QStringLiteral("--client");
    if (day == u"pages")
        command << QStringLiteral("--no-screens");
    client.start(command.takeFirst(), command);
    if (!client.waitForFinished(600000) || client.exitCode() != 0)
        column.failure = QStringLiteral("the client run failed (exit code %1)").arg(client.exitCode());
    for (const QByteArray &line : client.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 4)
            column.steps.append({f[0], Memory{f[1].toLongLong(), f[2].toLongLong(), f[3].toLongLong()}});
    }
    return column;
}

double mb(qint64 kb) {
    return kb / 1024.0;
}

void print(const QList<Column> &columns) {
    std::printf("\nprivate memory (Private_Clean + Private_Dirty), MB; Pss and Private_Dirty beside it\n\n");
    std::printf("  %-34s", "step");
    for (const Column &c : columns)
        std::printf(" %9s %7s %7s  ", qPrintable(c.day), "pss", "dirty");
    std::printf("\n  %-34s", "bare Qt Quick window");
    for (const Column &c : columns)
        std::printf(" %9.1f %7.1f %7.1f  ", mb(c.bare.privateKb), mb(c.bare.pssKb), mb(c.bare.dirtyKb));
    std::printf("\n");
    // A row for every step of the longest day; a day that skipped a step shows a dash there.
    const Column &longest =
        *std::max_element(columns.begin(), columns.end(),
                          [](const Column &a, const Column &b) { return a.steps.size() < b.steps.size(); });
    for (const auto &[step, unused] : longest.steps) {
        std::printf("  %-34s", step.constData());
        for (const Column &c : columns) {
            const auto found = std::find_if(c.steps.begin(), c.steps.end(),
                                            [&step](const auto &s) { return s.first == step; });
            if (found != c.steps.end())
                std::printf(" %9.1f %7.1f %7.1f  ", mb(found->second.privateKb), mb(found->second.pssKb),
                            mb(found->second.dirtyKb));
            else
                std::printf(" %9s %7s %7s  ", "-", "", "");
        }
        std::printf("\n");
    }
    for (const Column &c : columns) {
        if (!c.failure.isEmpty())
            std::printf("  %s: %s\n", qPrintable(c.day), qPrintable(c.failure));
        const auto at = [&c](const char *prefix) -> qint64 {
            for (const auto &[name, m] : c.steps)
                if (name.startsWith(prefix))
                    return m.privateKb;
            return -1;
        };
        if (c.steps.size() >= 2) {
            const qint64 first = at("+ restart 1"), last = c.steps.last().second.privateKb;
            std::printf(
                "  %s: signed in %.1f MB (target <= 60 for software), last step %.1f MB (target <= 65)",
                qPrintable(c.day), mb(at("dashboard")), mb(last));
            if (first >= 0)
                std::printf(", restarts 2-10: %+.2f MB a restart (target 0)", mb(last - first) / 9);
            std::printf("\n");
        }
    }
}
} // namespace

int main(int argc, char *argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--client") == 0)
        return runClient(argc, argv, !(argc == 3 && std::strcmp(argv[2], "--no-screens") == 0));

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QStringList days{QStringLiteral("software"), QStringLiteral("pages"), QStringLiteral("opengl")};
    if (argc > 1)
        days = {QString::fromLocal8Bit(argv[1])};
    QList<Column> columns;
    for (const QString &day : days) {
        if (day == u"opengl" && qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::printf("OpenGL renderer not run: it needs an X server in DISPLAY\n");
            continue;
        }
        std::printf("running %s...\n", day == u"pages"
                                           ? "a day without other screens (software)"
                                           : qPrintable(QStringLiteral("the %1 renderer").arg(day)));
        std::fflush(stdout);
        columns << runDay(self, day);
    }
    if (!columns.isEmpty())
        print(columns);
    return std::all_of(columns.begin(), columns.end(), [](const Column &c) { return c.failure.isEmpty(); })
               ? 0
               : 1;
}
