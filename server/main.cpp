// mendora-server: the paging server a practice runs on one PC of its network.

#include "CommandLine.h"
#include "DemoPractice.h"
#include "Discovery.h"
#include "PagingServer.h"
#include "core/Version.h"

#include <QCoreApplication>
#include <QSocketNotifier>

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

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Mendora"));
    QCoreApplication::setApplicationName(QStringLiteral("mendora-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MENDORA_VERSION));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning: %{endif}"
                                      "%{if-critical}error: %{endif}%{message}"));

    CommandLine commandLine;
    commandLine.parser().process(app);
    QString why;
    const std::optional<StartOptions> start = commandLine.read(&why);
    if (!start) {
        std::fprintf(stderr, "mendora-server: %s\n", qPrintable(why));
        return 2;
    }
    const ServerOptions &options = start->server;
    const QHostAddress &address = start->address;

    PagingServer server(options);
    QString error;
    if (!server.start(address, start->port, &error)) {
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
    if (start->tlsTurnedOff)
        qCWarning(lcServer).noquote()
            << "--no-tls: plain HTTP and WS; PINs, session tokens, patient names and chat cross the network "
               "readable by anyone on it";
    qCInfo(lcServer).noquote() << "mendora-server" << QCoreApplication::applicationVersion() << "listening on"
                               << QStringLiteral("%1:%2").arg(address.toString()).arg(server.port())
                               << (server.tls() ? "(HTTPS and WSS)" : "(plain HTTP and WS)");
    if (const auto &tls = server.tls()) {
        qCInfo(lcServer).noquote()
            << "TLS certificate:" << tls->certificateFile << "key:" << tls->keyFile
            << QStringLiteral("(%1for %2, valid until %3)")
                   .arg(tls->created ? QStringLiteral("made now; ") : QString(),
                        tls->certificate.subjectInfo(QSslCertificate::CommonName).join(u' '),
                        tls->certificate.expiryDate().toString(Qt::ISODate));
        if (tls->certificate.expiryDate() < QDateTime::currentDateTimeUtc())
            qCWarning(lcServer).noquote()
                << "the TLS certificate has expired; clients that check it refuse it";
        // What each PC's administrator compares with the client's dialog on its first connection.
        qCInfo(lcServer).noquote() << "TLS certificate fingerprint (SHA-256):" << tls->fingerprint();
    }
    if (server.discovery())
        qCInfo(lcServer).noquote() << "answering Auto-Discover on UDP port" << server.discovery()->port();
    qCInfo(lcServer).noquote() << "data folder:" << options.dataDir;
    qCInfo(lcServer).noquote() << "admin token:" << redacted(server.adminToken()) << "(full token in"
                               << server.adminTokenPath() + QStringLiteral(")");
    if (!server.setupCode().isEmpty())
        qCInfo(lcServer).noquote() << "no administrator yet; the setup code for the first one:"
                                   << server.setupCode()
                                   << "(type it in the client: Set up this practice, on the sign-in screen)";
    if (options.demo) {
        qCInfo(lcServer).noquote() << (server.seededDemo()
                                           ? "demo practice created; staff and PINs:"
                                           : "demo staff and their PINs (unless changed since):");
        for (const DemoStaff &s : demoStaff())
            qCInfo(lcServer).noquote()
                << QStringLiteral("  %1  %2  PIN %3").arg(s.username, -10).arg(s.displayName, -24).arg(s.pin);
    }
    return app.exec();
}
