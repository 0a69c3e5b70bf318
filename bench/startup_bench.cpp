// Time from process start to the first frame of the server address screen, beside the same
// measure for a minimal Qt Quick window, offscreen with the software renderer, interleaved runs
// (11 unless given). Prints medians and the ratio (target: at most 1.5), and where the client's
// time goes: the median moment of each start-up milestone it prints under MENDORA_STARTUP_TRACE.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
const QByteArray kMilestone = "Mendora: start-up ";

struct Run {
    double firstFrameMs = -1;
    QList<QPair<QByteArray, double>> milestones; // in the order printed
};

Run timeToFirstFrame(const QString &program, const QByteArray &marker) {
    QTemporaryDir home; // a first run: no stored address, no other copy
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("MENDORA_STARTUP_TRACE"), QStringLiteral("1"));
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(var), home.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    Run run;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (run.firstFrameMs < 0) {
        if (!process.canReadLine() && !process.waitForReadyRead(20000)) {
            std::fprintf(stderr, "no first frame from %s\n", qPrintable(program));
            break;
        }
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            const double ms = clock.nsecsElapsed() / 1e6;
            if (line.startsWith(kMilestone))
                run.milestones.append({line.mid(kMilestone.size()), ms});
            else if (line.contains(marker))
                run.firstFrameMs = ms;
        }
    }
    process.kill();
    process.waitForFinished();
    return run;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QString minimalProgram = QStringLiteral(MINIMAL_QUICK_BINARY);
    const QString clientProgram = QStringLiteral(MENDORA_CLIENT_BINARY);
    const QByteArray minimalMarker = "first frame";
    const QByteArray clientMarker = "Mendora: first frame";
    timeToFirstFrame(minimalProgram, minimalMarker); // warm the caches
    timeToFirstFrame(clientProgram, clientMarker);
    QList<double> client, minimal;
    QList<QByteArray> order;
    QMap<QByteArray, QList<double>> milestones;
    for (int i = 0; i < runs; ++i) { // interleaved, so machine noise hits both alike
        minimal << timeToFirstFrame(minimalProgram, minimalMarker).firstFrameMs;
        const Run run = timeToFirstFrame(clientProgram, clientMarker);
        client << run.firstFrameMs;
        for (const auto &[name, ms] : run.milestones) {
            if (!order.contains(name))
                order << name;
            milestones[name] << ms;
        }
    }
    const double c = median(client), m = median(minimal);
    std::printf("start-up to first frame, median of %d runs (offscreen, software renderer)\n", runs);
    std::printf("  minimal Qt Quick window : %8.1f ms\n", m);
    std::printf("  Mendora address screen  : %8.1f ms\n", c);
    std::printf("  ratio                   : %8.2f x   (target <= 1.50)\n", c / m);
    std::printf("\nwhere the client's time goes (median moment of each milestone, and the step to it)\n");
    double before = 0;
    for (const QByteArray &name : order) {
        const double at = median(milestones[name]);
        std::printf("  %-20s %8.1f ms  %+8.1f ms\n", name.constData(), at, at - before);
        before = at;
    }
    std::printf("  %-20s %8.1f ms  %+8.1f ms\n", "first frame", c, c - before);
    return c > 0 && m > 0 ? 0 : 1;
}
