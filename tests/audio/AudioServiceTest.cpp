// The alert queue, spoken announcements, settings, custom tones, quiet hours and role tones, driven
// with a deterministic player and speech engine and a manual clock.
#include "audio/AudioService.h"

#include "FakeAudio.h"
#include "TestEnv.h"
#include "audio/Speech.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"

#include <QFile>
#include <QtEndian>

namespace {
// Points at the running test object's log while messages are being captured. Null switches
// capturing off.
QStringList *capturedLog = nullptr;
// The handler that was installed before the test's own; it still gets each message and is put back
// at the end.
QtMessageHandler previousHandler = nullptr;

// Qt's message handler is a plain function without an object, which is why it reaches the log
// through the file-level pointer above.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (capturedLog)
        capturedLog->append(message);
    // Null until qInstallMessageHandler() has returned, so a message arriving in that gap must not
    // be passed on.
    if (previousHandler)
        previousHandler(type, context, message);
}

// The preferences that init() removes before each test. A setting used by a test but absent from
// this list would leak into the tests after it.
QStringList audioKeys() {
    QStringList keys{PrefKeys::alertVolume,   PrefKeys::soundEnabled,      PrefKeys::hapticsEnabled,
                     PrefKeys::ttsEnabled,    PrefKeys::quietHoursEnabled, PrefKeys::quietStartHour,
                     PrefKeys::quietStartMin, PrefKeys::quietEndHour,      PrefKeys::quietEndMin};
    // The role keys are built from the service's own role list, so a role added there is cleaned
    // up here without a change.
    for (const QString &role : AlertTones::roleIds())
        keys << PrefKeys::chimeRole(role);
    return keys;
}
} // namespace

// Each test starts from init() with clean preferences, a fixed clock and a fresh service. Tones do
// not end by themselves: a test calls player->endTone(), and the service then starts the next
// queued tone or, once the queue is empty, runs the waiting announcements. Tests read the outcome
// from the fakes' records, the captured log and the spoken list.
class AudioServiceTest : public QObject {
    Q_OBJECT

    Preferences &prefs = Preferences::instance();
    // Held by pointer so that makeService() can swap in a new, empty folder. The service asks for
    // the path through a lambda that reads this member.
    std::unique_ptr<QTemporaryDir> documents;
    // The service holds the address of this object. It is declared before the service so that it
    // is destroyed after it.
    TimeContext time;
    std::unique_ptr<AudioService> audio;
    // Borrowed: the service owns the player, so this pointer is valid only until the service is
    // reset or replaced.
    FakeAlertPlayer *player = nullptr;
    // Borrowed as well, but owned by the shared Speech instance until another engine is set.
    FakeSpeechEngine *engine = nullptr;
    // The clock the service sees. It moves only when a test assigns to it, so queue stamps and
    // quiet hours can be checked exactly.
    QDateTime now;
    QStringList log;
    QStringList spoken; // what the test's own announcement callbacks recorded

    /// A fresh service on the fake player, a clean store and a new documents folder.
    void makeService() {
        // The old service goes first, while the folder its environment refers to is still there.
        // This also destroys the old fake player, so the player pointer dangles until it is set
        // again below.
        audio.reset();
        documents = std::make_unique<QTemporaryDir>();
        auto fake = std::make_unique<FakeAlertPlayer>();
        // The raw pointer has to be taken before the move below; afterwards the unique_ptr is
        // empty.
        player = fake.get();
        AudioService::Environment env{[this] { return now; }, [this] { return documents->path(); }};
        audio = std::make_unique<AudioService>(std::move(fake), env);
        // Passed by address, so a test can still change a limit after the service has been built,
        // as the one for a tone that never ends does.
        audio->setTimeContext(&time);
        auto speech = std::make_unique<FakeSpeechEngine>();
        engine = speech.get();
        Speech::instance().setEngine(std::move(speech));
        // Runs after the player, clock and engine are in place. It reads the stored settings and
        // creates the custom sounds folder, so preferences must be set up before this point or
        // reloaded later.
        QCoro::waitFor(audio->init());
        // Drops the messages from start-up, so log.value(0) is the first line the test itself
        // causes.
        log.clear();
        spoken.clear();
    }

    AudioService::Callback announce(const QString &text) {
        // The text is copied into the callback, since it runs later, when the tones are done and
        // the caller's string may be gone.
        return [this, text] { spoken << text; };
    }

    void setQuietHours(bool enabled, QTime start, QTime end) {
        prefs.setBool(PrefKeys::quietHoursEnabled, enabled);
        prefs.setInt(PrefKeys::quietStartHour, start.hour());
        prefs.setInt(PrefKeys::quietStartMin, start.minute());
        prefs.setInt(PrefKeys::quietEndHour, end.hour());
        prefs.setInt(PrefKeys::quietEndMin, end.minute());
        // The service works from its own copy of the settings, so the new window has no effect
        // until it is reloaded.
        audio->reloadSettings();
    }

  private Q_SLOTS:
    void initTestCase() {
        // The pointer is set before the handler is installed, so nothing is missed from the first
        // captured message on.
        capturedLog = &log;
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void cleanupTestCase() {
        // The handler is taken out before the pointer is cleared and before this object with its
        // log goes away. Otherwise a late message would be written to a destroyed list.
        qInstallMessageHandler(previousHandler);
        capturedLog = nullptr;
        audio.reset();
    }
    void init() {
        // Puts back the default timings, in case the test before shortened one.
        time = TimeContext();
        for (const QString &key : audioKeys())
            prefs.remove(key);
        // Half past nine lies outside the default quiet window of 12:00 to 13:00, so a test that
        // enables quiet hours picks its own time or window.
        now = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        // Comes last, because the new service reads the preferences cleaned above as it starts.
        makeService();
    }

    // ---- priorities and preemption ----

    void urgentCutsOffANormalToneForGood() {
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        QCOMPARE(player->started, QStringList{"chime_mellow.wav"});
        audio->playAlert(QStringLiteral("Doctor Needed"));
        // Exactly one stop: the running tone is cut once, and the urgent tone starts within the
        // same playAlert() call, with no event loop in between.
        QCOMPARE(player->stops, 1);
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "chime_high.wav"}));
        player->endTone();
        QVERIFY(!audio->isPlaying());
        QVERIFY(audio->queue().isEmpty());
        QCOMPARE(player->started.size(), 2); // the cut-off tone is not heard again
    }

    // Equal priority does not protect an urgent tone: the newer one takes over at once and the
    // older is not put back in the queue.
    void urgentCutsOffUrgent() {
        audio->playAlert(QStringLiteral("Emergency"));
        audio->playAlert(QStringLiteral("Doctor Exam"));
        QCOMPARE(player->stops, 1);
        QCOMPARE(player->started, (QStringList{"alarm_rapid.wav", "chime_high.wav"}));
        player->endTone();
        QVERIFY(!audio->isPlaying());
        QCOMPARE(player->started.size(), 2);
    }

    // The first alert finds the player idle and starts at once whatever its priority, so the
    // ordering shows from the second tone on.
    void playOrder_data() {
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("stops");
        // Distinct tones for the three normal roles, so their order shows in what is played.
        QTest::newRow("normal before low") << QStringList{"Front Desk", "Lab Call", "Nitrous Needed"}
                                           << QStringList{"ping.wav", "chime_mellow.wav", "ping.wav"} << 0;
        QTest::newRow("normals in arrival order")
            << QStringList{"Front Desk", "Nitrous Needed", "Hygienist Needed", "Assistant Needed"}
            << QStringList{"ping.wav", "chime_mellow.wav", "chime_high.wav", "alarm_rapid.wav"} << 0;
        QTest::newRow("lows in arrival order, after normals")
            << QStringList{"Hygienist Needed", "Lab Call", "Visitor", "Assistant Needed"}
            << QStringList{"chime_high.wav", "alarm_rapid.wav", "ping.wav", "ping.wav"} << 0;
        // The ping for Front Desk starts, Visitor and Nitrous wait, then Doctor Exam stops the
        // ping (the one stop). After it come the two normals, Nitrous and Hygienist, and last the
        // low Visitor.
        QTest::newRow("urgent jumps the queue")
            << QStringList{"Front Desk", "Visitor", "Nitrous Needed", "Doctor Exam", "Hygienist Needed"}
            << QStringList{"ping.wav", "chime_high.wav", "chime_mellow.wav", "chime_high.wav", "ping.wav"}
            << 1;
    }
    void playOrder() {
        QFETCH(QStringList, alerts);
        QFETCH(QStringList, expected);
        QFETCH(int, stops);
        // By default the hygienist and assistant tones are the same file as the nitrous tone.
        // Other role tones make the three distinguishable and leave their priorities as they were.
        prefs.setString(PrefKeys::chimeRole(QStringLiteral("hygienist needed")),
                        QStringLiteral("chime_high"));
        prefs.setString(PrefKeys::chimeRole(QStringLiteral("assistant needed")),
                        QStringLiteral("alarm_rapid"));
        audio->reloadSettings();
        for (const QString &alert : alerts)
            audio->playAlert(alert);
        // endTone() starts the next tone before it returns, so the loop walks through the whole
        // queue and stops once the service is idle.
        while (audio->isPlaying())
            player->endTone();
        QCOMPARE(player->started, expected);
        QCOMPARE(player->stops, stops);
    }

    // Entries carry the wall-clock time for information, while their order rests on a sequence
    // number. Sorting by time would put the 8:30 entry before the 9:30 one, although it arrived
    // later.
    void queueStampsTheClockTimeAndOrdersBySequenceWithinAPriority() {
        audio->playAlert(QStringLiteral("Front Desk"));
        audio->playAlert(QStringLiteral("Nitrous Needed"));
        now = now.addSecs(-3600); // the wall clock set back an hour (daylight saving ends)
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        const auto &entries = audio->queue().entries();
        // Three alerts but two entries: Front Desk is already sounding and has left the queue.
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].queuedAt, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        QCOMPARE(entries[1].queuedAt, QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
        QVERIFY(entries[0].compareTo(entries[1]) < 0); // still arrival order
        QVERIFY(entries[1].compareTo(entries[0]) > 0);
        QCOMPARE(entries[0].compareTo(entries[0]), 0);
    }

    // ---- announcements ----

    void threePagesThenThreeAnnouncementsInArrivalOrder() {
        // The doctor's page cuts off this tone, but its announcement is kept and still comes
        // first.
        audio->playAlertThenSpeak(QStringLiteral("Hygienist Needed"), announce("Hygienist Needed, Op 1"));
        audio->playAlertThenSpeak(QStringLiteral("Doctor Needed"), announce("Doctor Needed, Op 2"));
        audio->playAlertThenSpeak(QStringLiteral("Front Desk"), announce("Front Desk, Op 3"));
        // The third page is low priority, so it waits behind the doctor's tone and does not show
        // up here yet.
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "chime_high.wav"}));
        QVERIFY(spoken.isEmpty());
        player->endTone(); // doctor's tone ends; the ping is next
        QVERIFY(spoken.isEmpty());
        QCOMPARE(player->started.last(), QStringLiteral("ping.wav"));
        player->endTone();
        QCOMPARE(spoken, (QStringList{"Hygienist Needed, Op 1", "Doctor Needed, Op 2", "Front Desk, Op 3"}));
        // Each callback has been used up, so a later alert cannot announce these pages again.
        QCOMPARE(audio->pendingCallbacks(), 0);
    }

    // Here the real Speech queue runs on the fake engine. Both callbacks fire when the last tone
    // ends, so it falls to Speech to hold the second text until the first is finished.
    void announcementsAreSpokenOneAfterTheOther() {
        auto speakPage = [](QString room, QString type) {
            // The inner lambda copies both strings, because the coroutine is started after this
            // helper has returned.
            return [room, type] { spawn(Speaking::speakPage(room, type)); };
        };
        audio->playAlertThenSpeak(QStringLiteral("Doctor Needed"), speakPage("Op 2", "Doctor Needed"));
        audio->playAlertThenSpeak(QStringLiteral("Front Desk"), speakPage("all rooms", "Front Desk"));
        player->endTone();
        // The ping is still to be played, and speech waits for the whole queue and not just for
        // the page's own tone.
        QVERIFY(engine->said.isEmpty());
        player->endTone();
        // The engine gets one text at a time: a second say() would cut the first off.
        QCOMPARE(engine->said, QStringList{"Doctor Needed, Op 2"});
        // Created before the first text finishes, so both spoken reports are counted.
        QSignalSpy done(&Speech::instance(), &Speech::spoken);
        engine->finishSpeaking();
        // Polled, because the waiting announcement may need a turn of the event loop before it
        // reaches the engine.
        QTRY_COMPARE(engine->said, (QStringList{"Doctor Needed, Op 2", "Front Desk, all rooms"}));
        engine->finishSpeaking(false); // a failing engine is shrugged off
        QCOMPARE(done.count(), 2);
        QVERIFY(!Speech::instance().isSpeaking());
    }

    // With sounds off there is no tone to wait for, so the callback runs within
    // playAlertThenSpeak() itself. The alert is neither queued nor logged as played.
    void soundsOffSpeaksAtOnceAndPlaysNothing() {
        audio->setSoundEnabled(false);
        audio->playAlertThenSpeak(QStringLiteral("Emergency"), announce("Emergency, Op 4"));
        QCOMPARE(spoken, QStringList{"Emergency, Op 4"});
        audio->playAlert(QStringLiteral("Doctor Needed"));
        QVERIFY(player->started.isEmpty());
        QVERIFY(audio->queue().isEmpty());
        QVERIFY(!audio->isPlaying());
        QVERIFY(!log.join('\n').contains("playAlert"));
    }

    // The switch affects new alerts. A tone already sounding is not stopped, and one already
    // queued still gets its turn, as the ping shows.
    void soundsOffLetsTheTonePlayingNowFinish() {
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        audio->playAlert(QStringLiteral("Front Desk"));
        audio->setSoundEnabled(false);
        QCOMPARE(player->stops, 0);
        player->endTone();
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "ping.wav"}));
    }

    // An invalid QVariant stands for a preference that was never stored, which must behave like
    // "on".
    void ttsSwitch_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("absent: on") << QVariant() << QStringList{"Doctor Needed, Op 2"};
        QTest::newRow("on") << QVariant(true) << QStringList{"Doctor Needed, Op 2"};
        QTest::newRow("off") << QVariant(false) << QStringList{};
    }
    void ttsSwitch() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, said);
        // Writing a default here would hide the absent case, so the key is left out altogether.
        if (stored.isValid())
            prefs.setBool(PrefKeys::ttsEnabled, stored.toBool());
        // Called after the preference is stored, so the row's value is in place both for the
        // set-up and for the announcement.
        QCoro::waitFor(Speaking::initTts());
        audio->playAlertThenSpeak(QStringLiteral("Doctor Needed"), [] {
            spawn(Speaking::speakPage(QStringLiteral("Op 2"), QStringLiteral("Doctor Needed")));
        });
        QCOMPARE(player->started, QStringList{"chime_high.wav"}); // the tone plays either way
        player->endTone();
        QCOMPARE(engine->said, said);
    }

    void initTtsConfiguresTheEngine() {
        QCoro::waitFor(Speaking::initTts());
        QCOMPARE(engine->language.name(), QStringLiteral("en_US"));
        // The rate is 2 x 0.48 - 1 = -0.04. It is compared with a tolerance because the result is
        // not exact in floating point.
        QVERIFY(qAbs(engine->rate - (-0.04)) < 1e-9); // 0.48 where 0.5 is the normal pace
        QCOMPARE(engine->volume, 0.9);
        // The middle and both ends of the scale fix the mapping: 0.5 to 0, 0 to -1 and 1 to 1.
        QCOMPARE(Speech::qtRate(0.5), 0.0);
        QCOMPARE(Speech::qtRate(0.0), -1.0);
        QCOMPARE(Speech::qtRate(1.0), 1.0);
    }

    // ---- the profile table ----

    void keyNormalisation_data() {
        // Names are trimmed and lower-cased before lookup. The expected log line shows the key
        // that results, so four spellings of the doctor's page share one line.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("file");
        const QString doctor =
            R"(AudioService: playAlert key="doctor needed" asset="sounds/chime_high.wav" priority=AlertPriority.urgent)";
        QTest::newRow("as shown") << "Doctor Needed" << doctor << "chime_high.wav";
        QTest::newRow("blanks around") << "  Doctor Needed " << doctor << "chime_high.wav";
        QTest::newRow("capitals") << "DOCTOR NEEDED" << doctor << "chime_high.wav";
        QTest::newRow("tabs and newline") << "\tdoctor needed\n" << doctor << "chime_high.wav";
        QTest::newRow("emergency")
            << "Emergency"
            << R"(AudioService: playAlert key="emergency" asset="sounds/alarm_rapid.wav" priority=AlertPriority.urgent)"
            << "alarm_rapid.wav";
        QTest::newRow("nitrous")
            << "Nitrous Needed"
            << R"(AudioService: playAlert key="nitrous needed" asset="sounds/chime_mellow.wav" priority=AlertPriority.normal)"
            << "chime_mellow.wav";
        // A name the table does not know is no error: it gets the ping at low priority under its
        // own key.
        QTest::newRow("unknown type")
            << "Sterilisation Ready"
            << R"(AudioService: playAlert key="sterilisation ready" asset="sounds/ping.wav" priority=AlertPriority.low)"
            << "ping.wav";
        // Only blanks at the ends are removed. With two blanks inside, the key no longer matches
        // "doctor needed", so an urgent page turns into an unknown, low one.
        QTest::newRow("inner blanks are kept")
            << "Doctor  Needed"
            << R"(AudioService: playAlert key="doctor  needed" asset="sounds/ping.wav" priority=AlertPriority.low)"
            << "ping.wav";
    }
    void keyNormalisation() {
        QFETCH(QString, name);
        QFETCH(QString, logLine);
        QFETCH(QString, file);
        audio->playAlert(name);
        QCOMPARE(player->started, QStringList{file});
        // The log was emptied after start-up, so the first line is the lookup and the second the
        // start of playback.
        QCOMPARE(log.value(0), logLine);
        QCOMPARE(log.value(1),
                 QStringLiteral("AudioService: playing source=qrc:/sounds/%1 volume=0.8").arg(file));
    }

    // Fixes tone, priority and haptic pattern of each known key. Asking AlertTones directly leaves
    // out stored role tones and custom files, which the service applies on top.
    void profileTable() {
        struct Row {
            const char *key;
            const char *asset;
            AlertPriority priority;
            std::vector<int> haptic;
        };
        const Row rows[] = {
            {"emergency",
             "sounds/alarm_rapid.wav",
             AlertPriority::urgent,
             {0, 100, 80, 100, 80, 100, 80, 600}},
            {"doctor needed", "sounds/chime_high.wav", AlertPriority::urgent, {0, 200, 100, 200, 100, 400}},
            {"doctor exam", "sounds/chime_high.wav", AlertPriority::urgent, {0, 200, 100, 200, 100, 400}},
            {"hygienist needed", "sounds/chime_mellow.wav", AlertPriority::normal, {0, 300, 200, 300}},
            {"assistant needed", "sounds/chime_mellow.wav", AlertPriority::normal, {0, 300, 200, 300}},
            {"nitrous needed", "sounds/chime_mellow.wav", AlertPriority::normal, {0, 200, 150, 200}},
            {"anything else", "sounds/ping.wav", AlertPriority::low, {0, 150}},
        };
        for (const Row &row : rows) {
            const AlertProfile &p = AlertTones::profileFor(QString::fromLatin1(row.key));
            QCOMPARE(p.asset, QString::fromLatin1(row.asset));
            QCOMPARE(p.priority, row.priority);
            QCOMPARE(p.hapticPattern, row.haptic);
        }
        // The text carries the enum's name as a prefix; the playAlert log lines depend on this
        // form.
        QCOMPARE(alertPriorityText(AlertPriority::normal), QStringLiteral("AlertPriority.normal"));
    }

    // ---- sources ----

    void initCreatesTheCustomSoundsFolder() {
        // init() of the fixture has already run the service's own init(), which creates the folder
        // inside the new, empty documents folder.
        QCOMPARE(audio->customSoundsDir(), documents->path() + QStringLiteral("/custom_sounds"));
        QVERIFY(QFileInfo(audio->customSoundsDir()).isDir());
    }

    // The custom file is looked for at each alert. It is created here while the service is
    // running, and the next alert uses it without a reload.
    void customPingReplacesTheFallbackOnly() {
        const QString custom = audio->customSoundsDir() + QStringLiteral("/ping.wav");
        audio->playAlert(QStringLiteral("Visitor")); // before the file exists: built in
        QCOMPARE(player->sources.last(), QUrl(QStringLiteral("qrc:/sounds/ping.wav")));
        player->endTone();
        QFile f(custom);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content does not matter: the fake player does not decode it, and the service goes by
        // the file being there.
        f.write("RIFF");
        f.close();
        for (const char *unknown : {"Visitor", "Lab Call"}) {
            // Emptied in each round so that index 1 is again the "playing source" line of this
            // alert.
            log.clear();
            audio->playAlert(QString::fromLatin1(unknown));
            QCOMPARE(player->sources.last(), QUrl::fromLocalFile(custom));
            QCOMPARE(log.value(1), QStringLiteral("AudioService: playing source=%1 volume=0.8")
                                       .arg(QUrl::fromLocalFile(custom).toString()));
            player->endTone();
        }
        // Custom files match by file name, so a custom ping.wav leaves the doctor's chime_high.wav
        // built in.
        audio->playAlert(QStringLiteral("Doctor Needed"));
        QCOMPARE(player->sources.last(), QUrl(QStringLiteral("qrc:/sounds/chime_high.wav")));
    }

    // An empty path from the environment means there is no documents folder. The service then has
    // no custom sounds folder and must not build a path from the empty one.
    void noDocumentsFolderMeansBuiltInTonesOnly() {
        // Destroys the fixture's service together with its player; the player pointer is invalid
        // until it is reassigned two lines on.
        audio.reset();
        auto fake = std::make_unique<FakeAlertPlayer>();
        player = fake.get();
        audio = std::make_unique<AudioService>(
            std::move(fake), AudioService::Environment{[this] { return now; }, [] { return QString(); }});
        audio->setTimeContext(&time);
        QCoro::waitFor(audio->init());
        QVERIFY(audio->customSoundsDir().isEmpty());
        audio->playAlert(QStringLiteral("Visitor"));
        QCOMPARE(player->sources, QList<QUrl>{QUrl(QStringLiteral("qrc:/sounds/ping.wav"))});
    }

    // ---- failures ----

    void aToneThatFailsToStartIsLoggedAndSkipped() {
        // The fake refuses to start files named in this set and returns an error, which takes the
        // same path as an error from a real player's play().
        player->refuse.insert(QStringLiteral("chime_high.wav"));
        audio->playAlertThenSpeak(QStringLiteral("Doctor Needed"), announce("Doctor Needed, Op 2"));
        QVERIFY(log.contains(QStringLiteral("AudioService: play ERROR \u2192 cannot open chime_high.wav")));
        QVERIFY(!audio->isPlaying());
        QCOMPARE(spoken, QStringList{"Doctor Needed, Op 2"}); // the queue ran dry: still announced

        spoken.clear();
        audio->playAlert(QStringLiteral("Front Desk"));
        audio->playAlert(QStringLiteral("Doctor Exam")); // preempts, fails, the ping is gone: idle
        QVERIFY(!audio->isPlaying());
        audio->playAlert(QStringLiteral("Nitrous Needed"));
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        audio->playAlert(QStringLiteral("Doctor Exam")); // preempts the first mellow, fails; the second plays
        // Refused starts are not in the list. Front Desk gives the ping, Nitrous the first mellow,
        // and the waiting Hygienist the second one after Doctor Exam has failed.
        QCOMPARE(player->started, (QStringList{"ping.wav", "chime_mellow.wav", "chime_mellow.wav"}));
        QVERIFY(audio->isPlaying());
    }

    // An error in the middle of a tone counts as its end: it is logged and the next tone starts,
    // so one lost device report cannot block later pages.
    void aToneThatBreaksOffLetsTheQueueGoOn() {
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        audio->playAlert(QStringLiteral("Visitor"));
        player->breakTone(QStringLiteral("device lost"));
        QVERIFY(log.contains(QStringLiteral("AudioService: play ERROR \u2192 device lost")));
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "ping.wav"}));
    }

    // If a player reports neither an end nor an error, the service's own timer stops the tone.
    // Without it the queue and the announcements would wait for ever.
    void aToneThatNeverEndsIsStoppedAfterTheLimit() {
        // Set after the service was built, which works because the limit is read through the
        // shared time context when a tone starts.
        time.timings.alertToneLimit = std::chrono::milliseconds(40);
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        audio->playAlertThenSpeak(QStringLiteral("Visitor"), announce("Visitor, Op 1"));
        // The limit runs on a real timer, so the test polls in the event loop and never calls
        // endTone().
        QTRY_COMPARE(player->started, (QStringList{"chime_mellow.wav", "ping.wav"}));
        QTRY_COMPARE(spoken, QStringList{"Visitor, Op 1"});
        QCOMPARE(player->stops, 2); // each stuck tone stopped once, the queue moved on both times
        QVERIFY(log.contains(QStringLiteral("AudioService: tone still playing after 40 ms; stopped")));
    }

    // A report that arrives when nothing is playing must not start a tone or change the state.
    void aLateEndReportIsIgnored() {
        audio->playAlert(QStringLiteral("Visitor"));
        player->endTone();
        QVERIFY(!audio->isPlaying());
        Q_EMIT player->finished(); // a stale report with nothing playing
        QCOMPARE(player->started.size(), 1);
        QVERIFY(!audio->isPlaying());
    }

    // ---- a page raised again, and "On my way" ----

    // One step of the slider louder than the user's volume, never past full; the page's own tone.
    void anEscalationPlaysOneStepLouder_data() {
        // A step is 0.1 and the sum is capped at 1.0: 0.5 gives 0.6, while 0.95 would give 1.05
        // and is cut to 1.0. Even a volume of 0 is raised, to 0.1.
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("played");
        QTest::newRow("half") << 0.5 << 0.6;
        QTest::newRow("nearly full") << 0.95 << 1.0;
        QTest::newRow("full") << 1.0 << 1.0;
        QTest::newRow("silent") << 0.0 << 0.1;
    }
    void anEscalationPlaysOneStepLouder() {
        QFETCH(double, volume);
        QFETCH(double, played);
        audio->setVolume(volume);
        // The last argument is the number of the escalation. Calls without it play at the user's
        // volume.
        audio->playAlertThenSpeak(QStringLiteral("Emergency"), announce(QStringLiteral("Still waiting")), 1);
        QCOMPARE(player->started, QStringList{"alarm_rapid.wav"});
        QCOMPARE(player->startVolumes.last(), played);
        player->endTone();
        QCOMPARE(spoken, QStringList{"Still waiting"});
        // The louder step belongs to that one tone and is not written back to the volume setting.
        audio->playAlert(QStringLiteral("Emergency")); // the next page at the user's own volume
        QCOMPARE(player->startVolumes.last(), volume);
    }

    // The chime is soft and waits its turn behind the pages; quiet hours hold it and its words back.
    void theOnMyWayChimeIsSoftAndWaits() {
        // The chime plays at half the user's volume, so 0.8 becomes 0.4 below, and the next tone
        // is back at 0.8.
        audio->setVolume(0.8);
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        audio->playChimeThenSpeak(announce(QStringLiteral("Dr. Lee is on the way")));
        audio->playAlert(QStringLiteral("Checkout"));
        player->endTone();
        player->endTone();
        // Low like the checkout's ping, and asked for before it.
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "chime_mellow.wav", "ping.wav"}));
        QCOMPARE(player->startVolumes, (QList<double>{0.8, 0.4, 0.8}));
        QVERIFY(spoken.isEmpty()); // spoken once the tones are done
        player->endTone();
        QCOMPARE(spoken, QStringList{"Dr. Lee is on the way"});

        // The clock stands at 9:30, inside this window. The chime is dropped along with its
        // callback, so both counts stay as they were.
        setQuietHours(true, QTime(9, 0), QTime(10, 0));
        audio->playChimeThenSpeak(announce(QStringLiteral("Maria is on the way")));
        QCOMPARE(player->started.size(), 3);
        QCOMPARE(spoken.size(), 1);
    }

    // ---- quiet hours ----

    void quietHours_data() {
        // The window includes its start and excludes its end: with 12:00 to 13:00, a page at 12:00
        // is held back and one at 13:00 plays.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("plays");
        const QTime noon(12, 0), one(13, 0), late(22, 0), early(6, 30);
        QTest::newRow("inside") << true << noon << one << QTime(12, 30) << "Doctor Needed" << false;
        QTest::newRow("at the start") << true << noon << one << noon << "Hygienist Needed" << false;
        QTest::newRow("at the end") << true << noon << one << one << "Hygienist Needed" << true;
        QTest::newRow("before") << true << noon << one << QTime(11, 59) << "Front Desk" << true;
        QTest::newRow("switched off") << false << noon << one << QTime(12, 30) << "Doctor Needed" << true;
        // The exception for emergencies goes by the normalised key, so blanks and capitals do not
        // defeat it.
        QTest::newRow("emergency inside") << true << noon << one << QTime(12, 30) << "  EMERGENCY " << true;
        // When the start is later than the end, the window wraps over midnight. From 22:00 to
        // 6:30, the times 23:45, 0:00 and 2:00 are inside and 12:00 is outside.
        QTest::newRow("over midnight, late")
            << true << late << early << QTime(23, 45) << "Nitrous Needed" << false;
        QTest::newRow("over midnight, early")
            << true << late << early << QTime(2, 0) << "Front Desk" << false;
        QTest::newRow("over midnight, midnight")
            << true << late << early << QTime(0, 0) << "Front Desk" << false;
        QTest::newRow("over midnight, day") << true << late << early << QTime(12, 0) << "Doctor Exam" << true;
        QTest::newRow("over midnight, emergency")
            << true << late << early << QTime(3, 0) << "Emergency" << true;
        // Equal ends mean no quiet time at all, not a whole quiet day.
        QTest::newRow("equal ends: empty window") << true << noon << noon << noon << "Doctor Needed" << true;
    }
    void quietHours() {
        QFETCH(bool, enabled);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(QTime, at);
        QFETCH(QString, alert);
        QFETCH(bool, plays);
        setQuietHours(enabled, start, end);
        // The window is loaded first and the clock set afterwards, since the time is asked for at
        // each alert.
        now = QDateTime(QDate(2024, 7, 1), at);
        audio->playAlertThenSpeak(alert, announce(alert));
        QCOMPARE(player->started.size(), plays ? 1 : 0);
        // A held-back page leaves no callback behind. If it did, the next tone to end would
        // announce a page that was meant to stay silent.
        QCOMPARE(audio->pendingCallbacks(), plays ? 1 : 0);
        if (plays)
            player->endTone();
        QCOMPARE(spoken, plays ? QStringList{alert} : QStringList{}); // a held-back page is not spoken either
        if (!plays)
            QVERIFY(log.contains(QStringLiteral("AudioService: quiet hours, not played key=\"%1\"")
                                     .arg(AlertTones::normaliseKey(alert))));
    }

    // Changing the preference alone does nothing. The service picks it up in init() or
    // reloadSettings(), and the three alerts show the state before and after each.
    void quietHoursAreReadAtStartAndOnReload() {
        now = QDateTime(QDate(2024, 7, 1), QTime(12, 30));
        prefs.setBool(PrefKeys::quietHoursEnabled, true); // the default window 12:00 to 13:00
        audio->playAlert(QStringLiteral("Visitor"));
        QCOMPARE(player->started.size(), 1); // not yet read
        player->endTone();
        // init() may be called again on a running service; here it stands for a restart with the
        // stored settings.
        QCoro::waitFor(audio->init());
        QVERIFY(audio->quietHours().enabled);
        QCOMPARE(audio->quietHours().start, QTime(12, 0));
        QCOMPARE(audio->quietHours().end, QTime(13, 0));
        audio->playAlert(QStringLiteral("Visitor"));
        // Still 1: this alert fell into the quiet window and was not played.
        QCOMPARE(player->started.size(), 1);
        prefs.setBool(PrefKeys::quietHoursEnabled, false);
        audio->reloadSettings();
        audio->playAlert(QStringLiteral("Visitor"));
        QCOMPARE(player->started.size(), 2);
    }

    void quietHoursSpareUserPreviews() {
        // The window covers the fixture's 9:30, so an ordinary page would be silent here. A
        // preview is asked for by the user and plays all the same.
        setQuietHours(true, QTime(0, 0), QTime(23, 59));
        QCoro::waitFor(audio->preview(QStringLiteral("chime_mellow")));
        QCOMPARE(player->started, QStringList{"chime_mellow.wav"});
    }

    // ---- role tones ----

    void roleTones_data() {
        // A stored role tone replaces the file alone. The priority column repeats the value from
        // the built-in table, even where a low-priority tone is given to an urgent role.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("priority");
        QTest::newRow("doctor on ping") << "doctor needed"
                                        << "ping"
                                        << "Doctor Needed"
                                        << "ping.wav" << int(AlertPriority::urgent);
        QTest::newRow("emergency on chime") << "emergency"
                                            << "chime_high"
                                            << "Emergency"
                                            << "chime_high.wav" << int(AlertPriority::urgent);
        QTest::newRow("nitrous on alarm") << "nitrous needed"
                                          << "alarm_rapid"
                                          << " nitrous NEEDED"
                                          << "alarm_rapid.wav" << int(AlertPriority::normal);
        // The role "default" stands for alert types without an entry of their own.
        QTest::newRow("default covers unknown types") << "default"
                                                      << "chime_mellow"
                                                      << "Lab Call"
                                                      << "chime_mellow.wav" << int(AlertPriority::low);
        QTest::newRow("other role untouched") << "doctor exam"
                                              << "ping"
                                              << "Doctor Needed"
                                              << "chime_high.wav" << int(AlertPriority::urgent);
        // A stored value that is not a known tone id is ignored, and the role falls back to its
        // built-in tone.
        QTest::newRow("unknown tone id: the table's") << "doctor needed"
                                                      << "siren"
                                                      << "Doctor Needed"
                                                      << "chime_high.wav" << int(AlertPriority::urgent);
        // Stored text is compared with the known ids and not used as a file name, so a path has no
        // effect.
        QTest::newRow("a path is no tone id") << "default"
                                              << "../../etc/passwd"
                                              << "Lab Call"
                                              << "ping.wav" << int(AlertPriority::low);
        // Unlike alert names, tone ids are matched exactly, with no change of case.
        QTest::newRow("tone id in capitals") << "doctor needed"
                                             << "PING"
                                             << "Doctor Needed"
                                             << "chime_high.wav" << int(AlertPriority::urgent);
    }
    void roleTones() {
        QFETCH(QString, role);
        QFETCH(QString, stored);
        QFETCH(QString, alert);
        QFETCH(QString, file);
        QFETCH(int, priority);
        prefs.setString(PrefKeys::chimeRole(role), stored);
        audio->reloadSettings();
        // profileForKey() expects a normalised key, so the raw alert name has to go through
        // normaliseKey() first.
        const AlertProfile p = audio->profileForKey(AlertTones::normaliseKey(alert));
        QCOMPARE(int(p.priority), priority); // a chosen tone never changes the queue priority
        audio->playAlert(alert);
        QCOMPARE(player->started, QStringList{file});
    }

    // The role tone is chosen first and the custom file is then looked up by that tone's file
    // name. A doctor page set to alarm_rapid therefore plays the user's alarm_rapid.wav.
    void aCustomFileReplacesARoleTone() {
        prefs.setString(PrefKeys::chimeRole(QStringLiteral("doctor needed")), QStringLiteral("alarm_rapid"));
        audio->reloadSettings();
        const QString custom = audio->customSoundsDir() + QStringLiteral("/alarm_rapid.wav");
        QFile f(custom);
        // Opening for writing creates an empty file, and its presence is enough for the service to
        // choose it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        audio->playAlert(QStringLiteral("Doctor Needed"));
        QCOMPARE(player->sources, QList<QUrl>{QUrl::fromLocalFile(custom)});
    }

    // ---- preview ----

    void previewEmptiesTheQueueButKeepsAnnouncements() {
        // The preview stops this tone and drops the queued ping, but the announcement is kept and
        // spoken once the preview tone has ended.
        audio->playAlertThenSpeak(QStringLiteral("Hygienist Needed"), announce("Hygienist Needed, Op 1"));
        audio->playAlert(QStringLiteral("Front Desk"));
        QCoro::waitFor(audio->preview(QStringLiteral("alarm_rapid")));
        QCOMPARE(player->stops, 1);
        QCOMPARE(player->started, (QStringList{"chime_mellow.wav", "alarm_rapid.wav"}));
        QVERIFY(audio->queue().isEmpty());
        QVERIFY(spoken.isEmpty());
        player->endTone();
        QCOMPARE(spoken, QStringList{"Hygienist Needed, Op 1"});
        QCOMPARE(player->started.size(), 2); // the queued ping was dropped
    }

    void previewWithSoundsOffOnlyStops() {
        audio->playAlert(QStringLiteral("Hygienist Needed"));
        // Switching sounds off does not stop the running tone, so the single stop counted below
        // comes from the preview.
        audio->setSoundEnabled(false);
        QCoro::waitFor(audio->preview(QStringLiteral("ping")));
        QCOMPARE(player->stops, 1);
        QCOMPARE(player->started, QStringList{"chime_mellow.wav"});
        QVERIFY(!audio->isPlaying());
    }

    // An unknown id falls back to ping, and its text never becomes part of the source path.
    void previewOfAnUnknownToneIdPlaysPing() {
        QCoro::waitFor(audio->preview(QStringLiteral("../secret")));
        QCOMPARE(player->sources, QList<QUrl>{QUrl(QStringLiteral("qrc:/sounds/ping.wav"))});
    }

    // ---- settings ----

    void initReadsTheStoredSettings_data() {
        // An invalid QVariant means the key is not stored, so those rows check the defaults:
        // volume 0.8, sound and haptics on.
        QTest::addColumn<QVariant>("volume");
        QTest::addColumn<QVariant>("sound");
        QTest::addColumn<QVariant>("haptics");
        QTest::addColumn<double>("expectedVolume");
        QTest::addColumn<bool>("expectedSound");
        QTest::addColumn<bool>("expectedHaptics");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant() << 0.8 << true << true;
        QTest::newRow("stored") << QVariant(0.35) << QVariant(false) << QVariant(false) << 0.35 << false
                                << false;
        // The volume is limited when it is read as well as when it is set, so a stored 4.0 becomes
        // 1.0.
        QTest::newRow("volume out of range")
            << QVariant(4.0) << QVariant(true) << QVariant() << 1.0 << true << true;
    }
    void initReadsTheStoredSettings() {
        QFETCH(QVariant, volume);
        QFETCH(QVariant, sound);
        QFETCH(QVariant, haptics);
        QFETCH(double, expectedVolume);
        QFETCH(bool, expectedSound);
        QFETCH(bool, expectedHaptics);
        if (volume.isValid())
            prefs.setDouble(PrefKeys::alertVolume, volume.toDouble());
        if (sound.isValid())
            prefs.setBool(PrefKeys::soundEnabled, sound.toBool());
        if (haptics.isValid())
            prefs.setBool(PrefKeys::hapticsEnabled, haptics.toBool());
        // The fixture's first init() ran with an empty store, so the service has to read the
        // settings again.
        QCoro::waitFor(audio->init());
        QCOMPARE(audio->volume(), expectedVolume);
        QCOMPARE(audio->soundEnabled(), expectedSound);
        QCOMPARE(audio->hapticsEnabled(), expectedHaptics);
    }

    void settersClampStoreAndApply() {
        audio->playAlert(QStringLiteral("Visitor"));
        QCOMPARE(player->startVolumes, QList<double>{0.8});
        // Limited to 0 to 1 before it is kept, stored and applied: 1.7 becomes 1.0 and -0.2
        // becomes 0.0.
        audio->setVolume(1.7);
        QCOMPARE(audio->volume(), 1.0);
        QCOMPARE(player->currentVolume, 1.0); // applied to the tone sounding now
        QCOMPARE(prefs.getDouble(PrefKeys::alertVolume, -1), 1.0);
        audio->setVolume(-0.2);
        QCOMPARE(prefs.getDouble(PrefKeys::alertVolume, -1), 0.0);
        player->endTone();
        audio->setVolume(0.3);
        // The player still has the 0.0 from the setter call made while the tone was sounding. The
        // 0.3 reaches it when the next tone starts.
        QCOMPARE(player->currentVolume, 0.0); // idle: nothing applied until the next tone
        audio->playAlert(QStringLiteral("Visitor"));
        QCOMPARE(player->startVolumes.last(), 0.3);
        QVERIFY(log.contains(QStringLiteral("AudioService: playing source=qrc:/sounds/ping.wav volume=0.3")));

        audio->setHapticsEnabled(false);
        QCOMPARE(prefs.getBool(PrefKeys::hapticsEnabled, true), false);
        QCOMPARE(prefs.getBool(PrefKeys::soundEnabled, false), true); // every save writes all three
        audio->setSoundEnabled(false);
        QCOMPARE(prefs.getBool(PrefKeys::soundEnabled, true), false);
        // The volume set earlier survives the saves made by the two switches, because each save
        // writes the current value.
        QCOMPARE(prefs.getDouble(PrefKeys::alertVolume, -1), 0.3);
    }

    // ---- the built-in tones ----

    void builtInTones_data() {
        QTest::addColumn<QString>("tone");
        // One row for each tone id the service knows, so a new built-in tone is checked without a
        // change here.
        for (const QString &id : AlertTones::toneIds())
            QTest::newRow(qPrintable(id)) << id;
    }
    // Reads the WAV header at fixed offsets: format at 20, sample rate at 24, bytes per second at
    // 28, data size at 40. This holds for the plain 44-byte header, which the check for "data" at
    // 36 confirms.
    void builtInTones() {
        QFETCH(QString, tone);
        QFile f(QStringLiteral(":/") + AlertTones::assetOfTone(tone));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QByteArray wav = f.readAll();
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // WAV numbers are little-endian; reading them this way gives the same result on any host.
        auto u32 = [&wav](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        auto u16 = [&wav](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        QCOMPARE(u16(20), 1); // PCM
        const quint32 rate = u32(24), bytesPerSecond = u32(28);
        QCOMPARE(rate, 44100u);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        // Length is data size over bytes per second: 44100 bytes at 88200 bytes per second would
        // be 0.5 s. The limits keep a tone long enough to notice and short enough not to hold up
        // the queue.
        const double seconds = double(u32(40)) / bytesPerSecond;
        QVERIFY2(seconds > 0.3 && seconds < 2.0, qPrintable(QString::number(seconds)));
        // Audible, and silent at both ends (no click when it starts or stops).
        int peak = 0;
        // Steps through 16-bit samples from the end of the header; i + 1 keeps the second byte
        // inside the data. Each sample is widened to int before qAbs(), as -32768 has no positive
        // counterpart in 16 bits.
        for (int i = 44; i + 1 < wav.size(); i += 2)
            peak = qMax(peak, qAbs(int(qint16(qFromLittleEndian<quint16>(wav.constData() + i)))));
        // Roughly half of the 16-bit full scale of 32767.
        QVERIFY(peak > 16000);
        QCOMPARE(qint16(u16(44)), qint16(0));
        // The last sample may be slightly off zero, since a fade-out need not land on it exactly;
        // the first must be zero.
        QVERIFY(qAbs(qint16(u16(wav.size() - 2))) < 50);
    }
};

// The class is defined in this source file, so the moc output is included below it to supply its
// meta-object code.
MENDORA_TEST_MAIN(AudioServiceTest)
#include "AudioServiceTest.moc"
