// Time from process start to the first frame of the server address screen, beside the same
// measure for a minimal Qt Quick window, offscreen with the software renderer. Prints medians and
// the ratio (target: at most 1.5).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
double timeToFirstFrame(const QString &program, const QString &marker) {
    QTemporaryDir home; // a first run: no stored address, no other copy
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(var), home.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (!output.contains(marker.toUtf8())) {
        if (!process.waitForReadyRead(20000)) {
            std::fprintf(stderr, "no first frame from %s\n", qPrintable(program));
            return -1;
        }
        output += process.readAll();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    process.kill();
    process.waitForFinished();
    return ms;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QList<double> client, minimal;
    timeToFirstFrame(QStringLiteral(MINIMAL_QUICK_BINARY), QStringLiteral("first frame")); // warm caches
    timeToFirstFrame(QStringLiteral(MENDORA_CLIENT_BINARY), QStringLiteral("Mendora: first frame"));
    for (int i = 0; i < runs; ++i) { // interleaved, so machine noise hits both alike
        minimal << timeToFirstFrame(QStringLiteral(MINIMAL_QUICK_BINARY), QStringLiteral("first frame"));
        client << timeToFirstFrame(QStringLiteral(MENDORA_CLIENT_BINARY),
                                   QStringLiteral("Mendora: first frame"));
    }
    const double c = median(client), m = median(minimal);
    std::printf("start-up to first frame, median of %d runs (offscreen, software renderer)\n", runs);
    std::printf("  minimal Qt Quick window : %8.1f ms\n", m);
    std::printf("  Mendora address screen  : %8.1f ms\n", c);
    std::printf("  ratio                   : %8.2f x   (target <= 1.50)\n", c / m);
    return c > 0 && m > 0 ? 0 : 1;
}
