// Prints median and p99 of two latencies of the alert player:
//   start: playAlert on an idle service -> the player's start call
//   next:  the player's end-of-tone report -> the next queued tone's start call
// first with an instant player (the service's own cost), then through Qt Multimedia when the session
// has an audio output (what a real page adds on top).
#include "audio/AudioService.h"
#include "platform/QtAlertPlayer.h"
#include "platform/QtSpeechEngine.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QElapsedTimer clock_;

/// Wraps a player and stamps the moment each start call is made and each end is reported.
class StampingPlayer final : public AlertPlayer {
  public:
    explicit StampingPlayer(AlertPlayer *inner) : m_inner(inner) {
        if (m_inner) {
            connect(m_inner, &AlertPlayer::finished, this, &StampingPlayer::end);
            connect(m_inner, &AlertPlayer::failed, this, &AlertPlayer::failed);
        }
    }
    void setVolume(double v) override {
        if (m_inner)
            m_inner->setVolume(v);
    }
    std::optional<QString> play(const QUrl &source) override {
        startedAt = clock_.nsecsElapsed();
        ++starts;
        if (endPending)
            gaps.push_back(startedAt - endedAt);
        endPending = false;
        auto result = m_inner ? m_inner->play(source) : std::nullopt;
        callTimes.push_back(clock_.nsecsElapsed() - startedAt);
        return result;
    }
    void stop() override {
        if (m_inner)
            m_inner->stop();
    }
    /// For the instant player: the tone ends now.
    void end() {
        endedAt = clock_.nsecsElapsed();
        endPending = true;
        Q_EMIT finished();
        endPending = false; // a last tone: nothing started after it
    }

    qint64 startedAt = 0, endedAt = 0;
    int starts = 0;
    bool endPending = false;
    std::vector<qint64> callTimes; // how long the start call itself took
    std::vector<qint64> gaps;      // end report -> the next start call, for every tone that followed another

  private:
    AlertPlayer *m_inner;
};

void report(const char *what, std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    const double median = ns[ns.size() / 2] / 1e6;
    const double p99 = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / 1e6;
    std::printf("%-46s n=%-6zu median %8.4f ms   p99 %8.4f ms   %s\n", what, ns.size(), median, p99,
                median < 5 && p99 < 5 ? "(under 5 ms)" : "(OVER 5 ms)");
}

AudioService::Environment environment(QTemporaryDir &docs) {
    return {[] { return QDateTime::currentDateTime(); }, [&docs] { return docs.path(); }};
}

void instantPlayer(int rounds) {
    QTemporaryDir docs;
    auto owned = std::make_unique<StampingPlayer>(nullptr);
    StampingPlayer *player = owned.get();
    AudioService audio(std::move(owned), environment(docs));
    QCoro::waitFor(audio.init());
    qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &) {}); // log lines cost nothing here
    std::vector<qint64> start;
    for (int i = 0; i < rounds; ++i) {
        const qint64 t0 = clock_.nsecsElapsed();
        audio.playAlert(QStringLiteral("Hygienist Needed"));
        start.push_back(player->startedAt - t0);
        audio.playAlert(QStringLiteral("Front Desk"));
        player->end();
        player->end();
    }
    qInstallMessageHandler(nullptr);
    report("instant player: playAlert -> start call", start);
    report("instant player: tone end -> next start call", player->gaps);
}

void qtMultimedia(int rounds) {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        std::printf("Qt Multimedia: skipped, no audio output in this session\n");
        return;
    }
    QTemporaryDir docs;
    QtAlertPlayer real;
    auto owned = std::make_unique<StampingPlayer>(&real);
    StampingPlayer *player = owned.get();
    AudioService audio(std::move(owned), environment(docs));
    QCoro::waitFor(audio.init());
    audio.setVolume(0.05);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    std::vector<qint64> start;
    for (int i = 0; i < rounds; ++i) {
        const qint64 t0 = clock_.nsecsElapsed();
        audio.playAlert(QStringLiteral("Visitor")); // ping, 0.9 s
        start.push_back(player->startedAt - t0);
        audio.playAlert(QStringLiteral("Lab Call")); // queued behind it
        QElapsedTimer limit;
        limit.start();
        while (audio.isPlaying() && limit.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (audio.isPlaying()) {
            std::printf("Qt Multimedia: a tone did not end within 20 s; figures incomplete\n");
            break;
        }
    }
    qInstallMessageHandler(nullptr);
    report("Qt Multimedia: playAlert -> start call", start);
    if (!player->gaps.empty())
        report("Qt Multimedia: end of media -> next start call", player->gaps);
    report("Qt Multimedia: the start call itself", player->callTimes);
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    clock_.start();
    {
        // Start-up builds both (steps 10 and 12); Qt Multimedia itself comes up at the first tone.
        QElapsedTimer t;
        t.start();
        QtAlertPlayer player;
        const double playerMs = t.nsecsElapsed() / 1e6;
        t.restart();
        QtSpeechEngine engine;
        const double engineMs = t.nsecsElapsed() / 1e6;
        t.restart();
        player.setVolume(0.0);
        player.play(QUrl(QStringLiteral("qrc:/sounds/ping.wav")));
        const double firstMs = t.nsecsElapsed() / 1e6;
        player.stop();
        std::printf("start-up: QtAlertPlayer %.2f ms, QtSpeechEngine (%s) %.1f ms; first tone's start call "
                    "(brings up Qt Multimedia) %.1f ms\n",
                    playerMs, qPrintable(engine.engineName()), engineMs, firstMs);
    }
    instantPlayer(20000);
    qtMultimedia(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8);
    return 0;
}
