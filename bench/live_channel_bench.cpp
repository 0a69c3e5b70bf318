// The live channel's frame handler: a PAGE from arrival to the board change and the tone request,
// and an INIT of 500 rooms with 50 active pages from arrival to the applied board, each beside the
// time to merely parse the same frame's JSON (the floor). Targets: PAGE p99 under 1 ms; INIT within
// 3× its parse time.
#include "LiveTestAccess.h"
#include "board/LiveChannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// Both values are in milliseconds, although the samples are collected in nanoseconds.
struct Stats {
    double median, p99;
};
// Sorts its own copy and picks by index, so the caller's list keeps its order. With 200 samples
// the median is element 100, the upper of the two middle ones, and p99 is element 198, the second
// largest. The list must not be empty.
Stats stats(QList<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    return {ns[ns.size() / 2] / 1e6, ns[qsizetype(ns.size() * 0.99)] / 1e6};
}

// Active page i names room i * 7, so 50 pages spread up to Room 350. For each page to name a
// listed room, rooms must be at least seven times active.
QByteArray initFrame(int rooms, int active) {
    Json init = Json::object();
    init["event"] = "INIT";
    Json list = Json::array();
    for (int i = 1; i <= rooms; ++i)
        list.push_back(Json{{"id", i},
                            {"name", "Room " + std::to_string(i)},
                            {"description", "Treatment room"},
                            {"color", "#1565C0"},
                            {"status", "patient_seated"},
                            {"status_since", "2025-03-03T14:05:09Z"},
                            {"sticky_note", "Allergic to latex"}});
    init["rooms"] = list;
    init["button_types"] = Json::array({Json{{"id", 1}, {"label", "Doctor Needed"}, {"color", "#C62828"}}});
    Json pages = Json::array();
    for (int i = 1; i <= active; ++i)
        pages.push_back(Json{{"page_id", i},
                             {"room", "Room " + std::to_string(i * 7)},
                             {"type", "Doctor Needed"},
                             {"color", "#C62828"},
                             {"timestamp", "2025-03-03T14:05:09Z"}});
    init["active_pages"] = pages;
    return QByteArray::fromStdString(init.dump());
}
} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir settings;
    // Set before the application and the channel exist, so settings looked up under the XDG config
    // directory come from the temporary one, not the user's.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bench-bus"); // no keychain round trips
    QCoreApplication app(argc, argv);
    // Drops Qt's log messages so that writing them does not count in the timings; the results go
    // through printf and still appear.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int rounds = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;

    // One clock stamps both the starts and the signals, so their differences are valid durations.
    QElapsedTimer clock;
    clock.start();
    BoardState board;
    LiveChannel channel(QStringLiteral("http://127.0.0.1:1"), board);
    // The tone is asked for with the event's effects.
    qint64 toneAt = 0;
    // Without a context object the lambda runs directly inside the emit, so the stamp is the
    // moment of the request. An event without a tone leaves the earlier stamp in place.
    QObject::connect(&channel, &LiveChannel::effectsDue, [&](const BoardReducer::Effects &fx) {
        if (fx.toneType)
            toneAt = clock.nsecsElapsed();
    });
    qint64 changedAt = 0;
    QObject::connect(&channel, &LiveChannel::boardChanged, [&] { changedAt = clock.nsecsElapsed(); });

    const QString init = QString::fromUtf8(initFrame(500, 50));
    // Puts the 500 rooms on the board before the PAGE rounds, which name Room 1 to Room 500.
    LiveTestAccess::receiveFrame(channel, init);

    QList<qint64> pageToChange, pageToTone, pageParse;
    for (int i = 0; i < rounds; ++i) {
        // Built before the clock is read, so formatting is not timed. Ids start at 1000, clear of
        // the INIT's 1 to 50, so each round brings a new page; round 499 names Room 500 and round
        // 500 is back at Room 1.
        const QString frame =
            QStringLiteral(R"({"event":"PAGE","page_id":%1,"room":"Room %2","type":"Doctor Needed",)"
                           R"("color":"#C62828","timestamp":"2025-03-03T14:05:09Z"})")
                .arg(1000 + i)
                .arg(1 + i % 500);
        const qint64 start = clock.nsecsElapsed();
        LiveTestAccess::receiveFrame(channel, frame);
        // Relies on the signals having fired before receiveFrame returns; a later, queued signal
        // would leave the stamp of an earlier round here.
        pageToChange << changedAt - start;
        pageToTone << toneAt - start;
        const qint64 parseStart = clock.nsecsElapsed();
        // The floor includes the conversion from QString to UTF-8, since the parser is given a
        // std::string.
        const Json parsed = Json::parse(frame.toStdString());
        pageParse << clock.nsecsElapsed() - parseStart;
    }

    QList<qint64> initApply, initParse;
    for (int i = 0; i < 200; ++i) {
        const qint64 start = clock.nsecsElapsed();
        LiveTestAccess::receiveFrame(channel, init);
        initApply << changedAt - start;
        const qint64 parseStart = clock.nsecsElapsed();
        const Json parsed = Json::parse(init.toStdString());
        initParse << clock.nsecsElapsed() - parseStart;
        // Runs queued events between rounds, outside both timed spans, so they neither pile up nor
        // count in a sample.
        QCoreApplication::processEvents();
    }

    const Stats change = stats(pageToChange), tone = stats(pageToTone), pparse = stats(pageParse);
    const Stats apply = stats(initApply), iparse = stats(initParse);
    std::printf("PAGE frame (%d rounds)          median      p99\n", rounds);
    std::printf("  arrival → board change      %7.3f ms %7.3f ms   (target p99 < 1 ms)\n", change.median,
                change.p99);
    std::printf("  arrival → tone request      %7.3f ms %7.3f ms\n", tone.median, tone.p99);
    std::printf("  JSON parse alone            %7.3f ms %7.3f ms\n", pparse.median, pparse.p99);
    std::printf("INIT, 500 rooms, 50 pages (200 rounds)\n");
    std::printf("  arrival → applied board     %7.3f ms %7.3f ms\n", apply.median, apply.p99);
    std::printf("  JSON parse alone            %7.3f ms %7.3f ms\n", iparse.median, iparse.p99);
    std::printf("  ratio (median)              %7.2f x   (target <= 3)\n", apply.median / iparse.median);
    return 0;
}
