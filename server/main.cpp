// mendora-server: the paging server a practice runs on one PC of its network.

#include "DemoPractice.h"
#include "Discovery.h"
#include "PagingServer.h"
#include "core/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace mendora::server;

namespace {

#ifdef Q_OS_UNIX
// Entry 0 is the end the event loop reads, entry 1 the end the signal handler writes. The pair has
// to be global because a signal handler gets no argument but the signal number. Both stay -1 until
// quitOnSignals() has opened them.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed. Logging
// or quitting the application here could deadlock or corrupt state, so the handler just sends one
// byte and leaves the work to the notifier.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl+C and service stops end the event loop, so the store is closed cleanly.
void quitOnSignals(QCoreApplication &app) {
    // On failure no handler is installed yet, so SIGINT and SIGTERM keep their default action and
    // end the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    // The notifier turns the byte into an ordinary event, so its slot runs in the event loop,
    // where Qt calls are allowed. The application owns it as its parent.
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        // The byte has to be taken out: the notifier keeps firing as long as the socket has
        // something to read.
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        qCInfo(lcServer) << "stopping";
        app.quit();
    });
    // Installed last, once the sockets and the notifier exist, so the handler cannot write to
    // descriptor -1. A signal that comes before app.exec() is not lost, as its byte waits in the
    // socket until the loop runs.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}
#endif

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8000" gives host
// "[::1]", then "::1" without the brackets, and port 8000. Returns false for a missing host, a bad
// port or a host that is not a numeric address; other host names are not looked up. The port is
// written only on success.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // Checked before the narrowing to quint16, which would turn 70000 into 4464. An empty or
    // non-numeric port leaves ok false. Port 0 is accepted.
    if (!ok || p > 65535)
        return false;
    // QHostAddress::setAddress() parses numeric addresses only, so this one name is translated by
    // hand.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

} // namespace

// Checks the whole command line before anything is started, then starts the server, logs how to
// reach it and runs the event loop. Returns 2 for an option out of range, 1 when the server cannot
// start, and otherwise the event loop's exit code.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The names come before the options are built, because AppDataLocation is derived from them,
    // both in the help text and as the default folder. The built-in --version option prints the
    // version set here.
    QCoreApplication::setOrganizationName(QStringLiteral("Mendora"));
    QCoreApplication::setApplicationName(QStringLiteral("mendora-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MENDORA_VERSION));
    // Shapes the output of the qCInfo and qCWarning calls below. The option errors go straight to
    // stderr through fprintf and carry no time stamp.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning: %{endif}"
                                      "%{if-critical}error: %{endif}%{message}"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Mendora paging server: the rooms board, paging, staff chat, history and analytics for the "
        "Mendora clients of a practice. HTTP and the live WebSocket (/ws) share one port."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (default 0.0.0.0:8000)."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("0.0.0.0:8000"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Folder for the database and the admin token (default: %1).")
                                      .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                                  QStringLiteral("DIR"));
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("On first start, fill the empty database with a demo practice "
                                               "(rooms, alert types, staff with PINs, two weeks of pages)."));
    const QCommandLineOption ping(
        QStringLiteral("ping-seconds"),
        QStringLiteral("Seconds between keep-alive PINGs to clients, 1 to 60 (default 25)."),
        QStringLiteral("N"), QStringLiteral("25"));
    const QCommandLineOption unauthenticated(
        QStringLiteral("allow-unauthenticated-changes"),
        QStringLiteral("For older clients that send no session token: requests without one are served "
                       "(paging, notes, statuses, history, analytics, the bridge, renaming) and live links "
                       "that never sign in receive the board. Anyone on the network can then read and change "
                       "the board; off by default."));
    const QCommandLineOption noDiscovery(
        QStringLiteral("no-discovery"),
        QStringLiteral("Do not answer the clients' Auto-Discover queries (UDP, same port number as HTTP)."));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The name clients see when they discover this server "
                                                 "(default: this PC's host name)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption responsePause(
        QStringLiteral("on-my-way-pause"),
        QStringLiteral(
            "Seconds an \"On my way\" holds back the escalation of its page, 0 to 3600 (default 180)."),
        QStringLiteral("N"), QStringLiteral("180"));
    // Options have to be registered before process(), which itself ends the program for --help,
    // --version and an unknown option.
    parser.addOptions({listen, data, demo, ping, unauthenticated, noDiscovery, name, responsePause});
    parser.process(app);

    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(parser.value(listen), &address, &port)) {
        std::fprintf(stderr, "mendora-server: --listen wants ADDR:PORT, such as 0.0.0.0:8000\n");
        return 2;
    }
    // Shared by both number checks; each toInt() call sets it anew, to false for text that is not
    // a number or does not fit an int.
    bool ok = false;
    const int pingSeconds = parser.value(ping).toInt(&ok);
    if (!ok || pingSeconds < 1 || pingSeconds > 60) {
        // Clients give up on a link after 70 s of silence; the keep-alive must come well before.
        std::fprintf(stderr, "mendora-server: --ping-seconds must be from 1 to 60\n");
        return 2;
    }
    const int pauseSeconds = parser.value(responsePause).toInt(&ok);
    // Unlike the ping interval, 0 is in range here.
    if (!ok || pauseSeconds < 0 || pauseSeconds > 3600) {
        std::fprintf(stderr, "mendora-server: --on-my-way-pause must be from 0 to 3600\n");
        return 2;
    }

    ServerOptions options;
    options.dataDir = parser.isSet(data) ? parser.value(data)
                                         : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Makes a relative --data folder absolute against the current working directory, so the log
    // below shows the full path.
    options.dataDir = QDir(options.dataDir).absolutePath();
    options.demo = parser.isSet(demo);
    options.pingInterval = std::chrono::seconds(pingSeconds);
    options.allowUnauthenticatedChanges = parser.isSet(unauthenticated);
    options.discovery = !parser.isSet(noDiscovery);
    // No default is declared for --name, so this is an empty string when the option is absent.
    options.serverName = parser.value(name);
    options.responsePause = std::chrono::seconds(pauseSeconds);

    // Declared after app and therefore destroyed before it, once exec() has returned and while the
    // application object still exists.
    PagingServer server(options);
    QString error;
    // Start comes before quitOnSignals(), so a signal during a long start still ends the process
    // directly instead of waiting for an event loop that is not running.
    if (!server.start(address, port, &error)) {
        std::fprintf(stderr, "mendora-server: %s\n", qPrintable(error));
        return 1;
    }
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif

    if (options.allowUnauthenticatedChanges)
        qCWarning(lcServer).noquote()
            << "--allow-unauthenticated-changes: anyone on the network can read the board, the schedule and "
               "the "
               "history, page rooms, change notes and statuses, rename users and set up the bridge without "
               "signing in";
    // Asks the server for its port instead of repeating the argument, as --listen may have named
    // port 0.
    qCInfo(lcServer).noquote() << "mendora-server" << QCoreApplication::applicationVersion() << "listening on"
                               << QStringLiteral("%1:%2").arg(address.toString()).arg(server.port());
    // The pointer is tested because it can be null, in which case no discovery line is logged.
    if (server.discovery())
        qCInfo(lcServer).noquote() << "answering Auto-Discover on UDP port" << server.discovery()->port();
    qCInfo(lcServer).noquote() << "data folder:" << options.dataDir;
    qCInfo(lcServer).noquote() << "admin token:" << redacted(server.adminToken()) << "(full token in"
                               << server.adminTokenPath() + QStringLiteral(")");
    if (!server.setupCode().isEmpty())
        qCInfo(lcServer).noquote() << "no administrator yet; the setup code for the first one:"
                                   << server.setupCode()
                                   << "(type it in the client: Set up this practice, on the sign-in screen)";
    // With --demo the staff list is logged at each start, not just the one that created the data;
    // only the heading differs.
    if (options.demo) {
        qCInfo(lcServer).noquote() << (server.seededDemo()
                                           ? "demo practice created; staff and PINs:"
                                           : "demo staff and their PINs (unless changed since):");
        // Negative field widths pad on the right, so the columns line up: a four-letter user name
        // gets six spaces. Longer names are not cut.
        for (const DemoStaff &s : demoStaff())
            qCInfo(lcServer).noquote()
                << QStringLiteral("  %1  %2  PIN %3").arg(s.username, -10).arg(s.displayName, -24).arg(s.pin);
    }
    return app.exec();
}
