// The real parts: tones through Qt Multimedia (WAV samples into the session's audio sink, a tone in
// another format through GStreamer) and speech through Qt TextToSpeech (Flite). scripts/test starts
// a PulseAudio null sink for them.
#include "TestEnv.h"
#include "audio/AudioService.h"
#include "audio/Speech.h"
#include "platform/QtAlertPlayer.h"
#include "platform/QtSpeechEngine.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <cmath>

using namespace std::chrono_literals;

// Each test function checks for the parts it needs itself (a check in a helper would only leave the
// helper).
#define REQUIRE_AUDIO                                                                                        \
    MENDORA_REQUIRE_REAL_PART(haveAudio(), "an audio output (scripts/test starts a PulseAudio null sink)")
// The check looks for the plugin's name in Qt's engine list, so it creates no engine and says
// nothing about whether a voice can be heard.
#define REQUIRE_SPEECH                                                                                       \
    MENDORA_REQUIRE_REAL_PART(haveFlite(), "the Flite speech engine (qt6-speech-flite-plugin)")

class AudioRealPartsTest : public QObject {
    Q_OBJECT
    static constexpr int kGenerous = 20000; // ms; a loaded machine may be slow to start a pipeline

    // Playback needs an output device to play into. An empty list means Qt Multimedia found none.
    static bool haveAudio() { return !QMediaDevices::audioOutputs().isEmpty(); }
    static bool haveFlite() { return QTextToSpeech::availableEngines().contains(QStringLiteral("flite")); }

  private Q_SLOTS:
    void initTestCase() {
        qInfo() << "audio outputs:" << QMediaDevices::audioOutputs().size()
                << "default:" << QMediaDevices::defaultAudioOutput().description();
    }

    void aTonePlaysToItsEnd_data() {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<int>("minimumMs"); // well below the tone's length: it really played in time
        QTest::newRow("ping") << "sounds/ping.wav" << 500;
        QTest::newRow("alarm_rapid") << "sounds/alarm_rapid.wav" << 800;
    }
    // Waits for finished or failed, whichever comes first, so a broken pipeline shows its own
    // error text and not a bare timeout after 20 seconds.
    void aTonePlaysToItsEnd() {
        REQUIRE_AUDIO;
        QFETCH(QString, asset);
        QFETCH(int, minimumMs);
        QtAlertPlayer player;
        // The spies are connected before play() so that a signal sent during the call is counted
        // too.
        QSignalSpy finished(&player, &AlertPlayer::finished);
        QSignalSpy failed(&player, &AlertPlayer::failed);
        player.setVolume(0.5);
        QElapsedTimer clock;
        // Started before play(), so pipeline start-up is included in the measured time. That is
        // why the time is held against a minimum and not an exact length.
        clock.start();
        const auto error = player.play(QUrl(QStringLiteral("qrc:/") + asset));
        // play() returns an optional error text: no value means the start was accepted. Trouble
        // that shows up later arrives through failed().
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() > 0, kGenerous);
        // value(0) gives an empty default when nothing failed, where at(0) would go out of range,
        // so the message can be built either way.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(finished.count(), 1);
        QVERIFY2(clock.elapsed() >= minimumMs, qPrintable(QString::number(clock.elapsed())));
    }

    // One player gets the same URL twice. If it stayed at the end position after the first round,
    // the second would finish at once and fall below the 500 ms minimum.
    void theSameToneTwiceStartsFromTheBeginning() {
        REQUIRE_AUDIO;
        QtAlertPlayer player;
        QSignalSpy finished(&player, &AlertPlayer::finished);
        for (int round = 1; round <= 2; ++round) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!player.play(QUrl(QStringLiteral("qrc:/sounds/ping.wav"))));
            // The spy keeps counting across rounds, so the expected total is the round number: 1,
            // then 2.
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), round, kGenerous);
            QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        }
    }

    void aFileOnDiskPlays() {
        REQUIRE_AUDIO;
        // Declared before the player, so the player is destroyed first and the folder is removed
        // after it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chime_mellow.wav"));
        QVERIFY(QFile::copy(QStringLiteral(":/sounds/chime_mellow.wav"), path));
        QtAlertPlayer player;
        QSignalSpy finished(&player, &AlertPlayer::finished);
        QSignalSpy failed(&player, &AlertPlayer::failed);
        QVERIFY(!player.play(QUrl::fromLocalFile(path)));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() > 0, kGenerous);
        QCOMPARE(finished.count(), 1);
    }

    // Needs no audio output, because the source cannot be opened in the first place.
    void aMissingFileFailsInsteadOfHanging() {
        QtAlertPlayer player;
        QSignalSpy finished(&player, &AlertPlayer::finished);
        QSignalSpy failed(&player, &AlertPlayer::failed);
        const auto error =
            player.play(QUrl::fromLocalFile(QStringLiteral("/nonexistent/custom_sounds/ping.wav")));
        // Both ways of failing are accepted: an error returned by play() at once, or a failed()
        // signal later. The signal is awaited just in the second case.
        if (!error)
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kGenerous);
        QCOMPARE(finished.count(), 0);
    }

    // The tones so far went straight to the audio sink: GStreamer's player and its plugins, several
    // MB kept for the rest of the day, are not in the process for them.
    void theBuiltInTonesLoadNoMediaPlayer() {
        REQUIRE_AUDIO;
#ifndef Q_OS_LINUX
        QSKIP("reads the process's mappings from /proc");
#endif
        QtAlertPlayer player;
        QSignalSpy finished(&player, &AlertPlayer::finished);
        QVERIFY(!player.play(QUrl(QStringLiteral("qrc:/sounds/chime_high.wav"))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kGenerous);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Multimedia")); // the sink's library is there
        QVERIFY(!mapped.contains("libgstreamer-1.0"));
    }

    void aPageSoundsThroughTheServiceAndIsThenAnnounced() {
        REQUIRE_AUDIO;
        REQUIRE_SPEECH;
        // The service's environment captures this folder by reference, so it must be declared
        // before the service and outlive it.
        QTemporaryDir documents;
        AudioService audio(std::make_unique<QtAlertPlayer>(), {[] { return QDateTime::currentDateTime(); },
                                                               [&documents] { return documents.path(); }});
        QCoro::waitFor(audio.init());
        int announced = 0;
        audio.playAlertThenSpeak(QStringLiteral("Hygienist Needed"), [&announced] { ++announced; });
        // A doctor page is urgent and cuts off the hygienist's tone, yet both callbacks must still
        // run.
        audio.playAlertThenSpeak(QStringLiteral("Doctor Needed"), [&announced] { ++announced; });
        QVERIFY(audio.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!audio.isPlaying(), kGenerous);
        // Compared without a further wait: the callbacks must have run by the time isPlaying() is
        // seen to be false.
        QCOMPARE(announced, 2);
    }

    void aSentenceIsSpokenToItsEnd() {
        REQUIRE_AUDIO;
        REQUIRE_SPEECH;
        QtSpeechEngine engine;
#ifdef Q_OS_LINUX
        // Checked on Linux alone, as Qt offers other speech engines on other platforms.
        QCOMPARE(engine.engineName(), QStringLiteral("flite"));
#endif
        engine.setLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
        // qtRate() maps 0 to 1, with 0.5 as the normal pace, onto Qt's -1 to 1. Here 0.48 becomes
        // -0.04, slightly slower than normal.
        engine.setRate(Speech::qtRate(0.48));
        engine.setVolume(0.9);
        QSignalSpy done(&engine, &SpeechEngine::done);
        QElapsedTimer clock;
        clock.start();
        engine.say(QStringLiteral("Doctor Needed, Op 2"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kGenerous);
        // The signal carries a success flag and then an error text, which becomes the failure
        // message.
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
        QVERIFY2(clock.elapsed() >= 500,
                 qPrintable(QString::number(clock.elapsed()))); // it took speaking time
    }

    void twoAnnouncementsAreBothSpokenInOrder() {
        REQUIRE_AUDIO;
        REQUIRE_SPEECH;
        // Speech is a single shared instance, so the engine set here replaces whichever it had
        // before.
        Speech &speech = Speech::instance();
        speech.setEngine(std::make_unique<QtSpeechEngine>());
        QCoro::waitFor(Speaking::initTts());
        QSignalSpy spoken(&speech, &Speech::spoken);
        // The room comes first in the call but last in the sentence: "Op 1" and "Hygienist Needed"
        // become "Hygienist Needed, Op 1".
        QCoro::waitFor(Speaking::speakPage(QStringLiteral("Op 1"), QStringLiteral("Hygienist Needed")));
        QCoro::waitFor(Speaking::speakPage(QStringLiteral("all rooms"), QStringLiteral("Emergency")));
        // Two sentences are spoken one after the other, so the time limit is doubled.
        QTRY_COMPARE_WITH_TIMEOUT(spoken.count(), 2, 2 * kGenerous);
        QCOMPARE(spoken.at(0).at(0).toString(), QStringLiteral("Hygienist Needed, Op 1"));
        QCOMPARE(spoken.at(1).at(0).toString(), QStringLiteral("Emergency, all rooms"));
        QVERIFY(spoken.at(0).at(1).toBool());
        QVERIFY(spoken.at(1).at(1).toBool());
    }

    // A user's tone that the sink cannot take (here 24-bit samples) still plays, through the media
    // player; one that is no audio at all fails instead of hanging. Last: they load GStreamer.
    void aUsersToneInAnotherFormatPlays() {
        REQUIRE_AUDIO;
        QTemporaryDir dir;
        const int rate = 44100, frames = rate * 7 / 10; // 0.7 s of a 440 Hz sine, 24-bit mono
        QByteArray samples;
        for (int i = 0; i < frames; ++i) {
            const auto v = qint32(std::sin(2 * M_PI * 440 * i / rate) * 0x3FFFFF);
            samples.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF));
        }
        QByteArray wav("RIFF");
        const auto le32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
        const auto le16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
        le32(quint32(36 + samples.size()));
        wav.append("WAVEfmt ");
        le32(16), le16(1), le16(1), le32(rate), le32(rate * 3), le16(3), le16(24);
        wav.append("data");
        le32(quint32(samples.size()));
        wav.append(samples);
        const QString deep = dir.filePath(QStringLiteral("ping.wav"));
        QFile out(deep);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(wav) == wav.size());
        out.close();

        QtAlertPlayer player;
        QSignalSpy finished(&player, &AlertPlayer::finished);
        QSignalSpy failed(&player, &AlertPlayer::failed);
        QElapsedTimer clock;
        clock.start();
        const auto error = player.play(QUrl::fromLocalFile(deep));
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() > 0, kGenerous);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));

        const QString notAudio = dir.filePath(QStringLiteral("chime_high.wav"));
        QFile text(notAudio);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a sound") > 0);
        text.close();
        finished.clear();
        if (!player.play(QUrl::fromLocalFile(notAudio)))
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kGenerous);
        QCOMPARE(finished.count(), 0);
    }
};

MENDORA_TEST_MAIN(AudioRealPartsTest)
#include "AudioRealPartsTest.moc"
