/*
 * Speaks synthesised phrases to the offline recogniser and checks which room and alert type the
 * heard words lead to. The usual path is a sound file from SpokenPhrases, listenTo() to queue it
 * and wait for the final words, and matched() to turn them into names with the same vocabulary the
 * recogniser was prepared with. initTestCase() prepares one recogniser that many tests share;
 * tests that need another board, real-time pacing or a microphone build their own. The first table
 * fills two counters that nineInTenSpokenCommandsAreUnderstood() judges, so it must stay declared
 * after that table: QtTest runs tests in the order of declaration.
 */
#include "BoardFixtures.h"
#include "SpokenPhrases.h"
#include "TestEnv.h"
#include "voice/VoiceMatch.h"
#include "voice/recognizer/PocketSphinxRecognizer.h"
#include "voice/recognizer/SphinxDecoder.h"

#include <QCoroTask>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {
// The tables below spell their expected rooms and types exactly as here, so a name changed in
// these lists has to be changed there too.
const QStringList roomNames = {"Op 1", "Op 2", "Op 3", "Op 4", "Op 5", "Front Desk", "Lab", "X-Ray"};
const QStringList typeLabels = {"Doctor Needed",  "Hygienist Needed", "Assistant Needed",
                                "Nitrous Needed", "Emergency",        "Checkout"};

QList<Room> demoRooms() {
    return BoardFixtures::roomsNamed(roomNames);
}

QList<AlertType> demoTypes() {
    return BoardFixtures::typesLabelled(typeLabels);
}

/// What the dialog gives the recogniser for the demo board.
const VoiceMatch::Vocabulary &demoVocabulary() {
    // Built once, at first use, so the recogniser's grammar and the later matching work from the
    // same phrases.
    static const VoiceMatch::Vocabulary v = VoiceMatch::vocabulary(demoRooms(), demoTypes());
    return v;
}

/// The room and type a final result names, as the dialog matches it.
std::pair<QString, QString> matched(const QString &heard) {
    // A room or type that was not matched comes back as an empty string, which is how the tables
    // write "none named".
    const VoiceMatch::Match match =
        VoiceMatch::matchSpoken(heard, demoVocabulary(), demoRooms(), demoTypes());
    return {match.room ? match.room->name : QString(), match.type ? match.type->label : QString()};
}

/// Rows this acoustic model still hears wrong (as the voice benchmark counts them). Each is expected
/// to fail, so it cannot pass unseen: the day it is heard right, its row fails until it is taken off.
void expectStillWrong(const QSet<QString> &rows) {
    // An expected failure applies to the next check only, so call this directly before the check
    // that may fail. Abort then leaves the test function at that check. Rows are found by their
    // full tag, such as "en-us: checkout".
    if (rows.contains(QString::fromUtf8(QTest::currentDataTag())))
        QEXPECT_FAIL("", "still heard wrong by the en-US model: a known fault of voice paging", Abort);
}

/// What one listen gave: every result in order, the last one final.
struct Heard {
    QStringList partials;
    QString final;
    // Needed beside the words because a listen may properly end with none: an empty final text
    // with this set means nothing was heard, while unset means no final result came.
    bool ended = false;
};

bool espeakThere() {
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}
} // namespace

/// Spoken page commands, synthesised at test time, recognised offline and matched to the demo
/// practice's rooms and alert types — through recorded files and through a virtual microphone.
class VoiceRecognitionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Prepared once with the demo board's phrases and then used by test after test, so each listen
    // must leave it idle with nothing queued.
    std::unique_ptr<PocketSphinxRecognizer> files;
    std::unique_ptr<PocketSphinxRecognizer> numbers; // a board of numbered rooms
    // Commands whose room and type both matched as expected, out of those that reached a final
    // result.
    int heardRight = 0;
    int heardAll = 0;

    /// Listens to one file with this request and waits for the listen's final result.
    Heard listenTo(PocketSphinxRecognizer &recognizer, const QString &file, ListenRequest request = {},
                   std::function<void(const QString &)> onPartial = {}) {
        // Filled by the lambda below, which holds it by reference; the connection must therefore
        // end before this function returns.
        Heard heard;
        // Connected before listen() so that no early result is lost. With this object as context,
        // the lambda runs in the test's own thread, so the fields need no lock.
        QMetaObject::Connection c =
            connect(&recognizer, &SpeechRecognizer::result, this, [&](const QString &words, bool final) {
                if (final) {
                    heard.final = words;
                    heard.ended = true;
                } else {
                    heard.partials << words;
                    // Called after the words are stored, so a callback that stops the recogniser
                    // still leaves the partial result that triggered it in the list.
                    if (onPartial)
                        onPartial(words);
                }
            });
        // An empty name queues nothing, which is how the microphone test uses this function.
        if (!file.isEmpty())
            recognizer.queueAudioFile(file);
        // This waits only for the listen to start or be refused. An empty string means it started;
        // the words follow later through the signal.
        const QString error = QCoro::waitFor(recognizer.listen(request));
        // Runs the event loop until the final result arrives or 20 seconds have passed. After a
        // timeout or a refused start, ended stays false and the caller's check fails.
        if (error.isEmpty())
            (void)QTest::qWaitFor([&] { return heard.ended; }, 20000); // the caller checks heard.ended
        else
            qWarning() << "listen failed:" << error;
        disconnect(c);
        return heard;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        files = std::make_unique<PocketSphinxRecognizer>(PocketSphinxRecognizer::Input::Files);
        QVERIFY2(QCoro::waitFor(files->initialize()), qPrintable(files->initError()));
        // The spy has to exist before prepare() is called, as the outcome is reported only through
        // this signal. Its first argument is empty when the phrases were taken.
        QSignalSpy prepared(files.get(), &PocketSphinxRecognizer::prepared);
        files->prepare(demoVocabulary().roomPhrases(), demoVocabulary().typePhrases(),
                       demoVocabulary().decoys);
        QVERIFY(prepared.wait());
        QCOMPARE(prepared.at(0).at(0).toString(), QString());
    }

    void cleanupTestCase() {
        // Stays quiet when no command was heard, for instance when only other tests were chosen to
        // run.
        if (heardAll > 0)
            qInfo("Recognised and matched %d of %d spoken commands", heardRight, heardAll);
    }

    // An empty room or type means that the phrase names none: "nitrous please" must give a type
    // alone, "op three" a room alone.
    void spokenCommandsPageTheRightRoom_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("type");
        const QList<std::array<const char *, 3>> phrases = {
            {"doctor needed in op two", "Op 2", "Doctor Needed"},
            {"doctor needed in op one", "Op 1", "Doctor Needed"},
            {"hygienist needed in op three", "Op 3", "Hygienist Needed"},
            {"assistant needed in op four please", "Op 4", "Assistant Needed"},
            {"please nitrous needed for op five", "Op 5", "Nitrous Needed"},
            {"emergency in the lab", "Lab", "Emergency"},
            {"checkout front desk please", "Front Desk", "Checkout"},
            {"doctor needed x ray", "X-Ray", "Doctor Needed"},
            {"doctor in op three", "Op 3", "Doctor Needed"},
            {"hygienist to op one", "Op 1", "Hygienist Needed"},
            {"assistant needed to the front desk", "Front Desk", "Assistant Needed"},
            {"emergency op five", "Op 5", "Emergency"},
            {"nitrous needed in op two please", "Op 2", "Nitrous Needed"},
            {"checkout in op four", "Op 4", "Checkout"},
            {"please emergency in x ray", "X-Ray", "Emergency"},
            {"doctor needed in the lab please", "Lab", "Doctor Needed"},
            {"assistant in op five", "Op 5", "Assistant Needed"},
            {"hygienist needed for op two", "Op 2", "Hygienist Needed"},
            {"nitrous please", "", "Nitrous Needed"},
            {"emergency", "", "Emergency"},
            {"op three", "Op 3", ""},
            {"front desk please", "Front Desk", ""},
            // The room first, carrier words, and the other ways staff name a room.
            {"op two doctor needed", "Op 2", "Doctor Needed"},
            {"front desk emergency", "Front Desk", "Emergency"},
            {"we need the hygienist in op three", "Op 3", "Hygienist Needed"},
            {"please send the assistant to op one", "Op 1", "Assistant Needed"},
            {"can you send the doctor to operatory four", "Op 4", "Doctor Needed"},
            {"doctor needed at room five", "Op 5", "Doctor Needed"},
            {"emergency chair two", "Op 2", "Emergency"},
        };
        // Two voices times 29 phrases give 58 rows. The voice is part of each tag, which keeps the
        // tags distinct.
        for (const char *voice : {"en-us", "en-us+f3"})
            for (const auto &[said, room, type] : phrases)
                QTest::addRow("%s: %s", voice, said) << voice << said << room << type;
    }
    void spokenCommandsPageTheRightRoom() {
        QFETCH(QString, voice);
        QFETCH(QString, said);
        QFETCH(QString, room);
        QFETCH(QString, type);
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        const QString file = SpokenPhrases::say(dir.path(), said, voice);
        QVERIFY(!file.isEmpty());
        const Heard heard = listenTo(*files, file);
        QVERIFY(heard.ended);
        const auto [gotRoom, gotType] = matched(heard.final);
        // Counted before the checks below, since a failing check leaves the function. A wrong
        // match therefore lowers the rate just as a refusal does.
        ++heardAll;
        // The comparison adds 1 only if both halves are right. For "op three" that means "Op 3"
        // with no type; a type heard as well would not count.
        heardRight += gotRoom == room && gotType == type;
        // Never a wrong room or type: a refusal costs a tap, a wrong page sends help to the wrong
        // patient. Whether each phrase is understood is counted over the table (below).
        const QString why = QStringLiteral("heard \"%1\"").arg(heard.final);
        // An empty room passes here and is merely logged further down, while "Op 3" for a phrase
        // that said "op two" fails the row.
        QVERIFY2(gotRoom.isEmpty() || gotRoom == room, qPrintable(why + ", room " + gotRoom));
        QVERIFY2(gotType.isEmpty() || gotType == type, qPrintable(why + ", type " + gotType));
        if (gotRoom != room || gotType != type)
            qInfo("refused: \"%s\" heard as \"%s\"", qPrintable(said), qPrintable(heard.final));
    }

    // The board is chosen for names that are easy to mix up: rooms 1, 11 and 101 share number
    // words, and "Checkout" is an alert type as well as the start of "Checkout Desk". So
    // "checkout" must give the type, "checkout desk" the room, and "checkout at the checkout desk"
    // both.
    void numbersAsStaffSayThemPageTheirRoom_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("type");
        const QList<std::array<const char *, 3>> phrases = {
            {"emergency in room one oh one", "Room 101", "Emergency"},
            {"doctor needed room one zero one", "Room 101", "Doctor Needed"},
            {"room one hundred one emergency", "Room 101", "Emergency"},
            {"doctor needed in room one hundred and one", "Room 101", "Doctor Needed"},
            {"emergency in room eleven", "Room 11", "Emergency"},
            {"doctor needed in room one", "Room 1", "Doctor Needed"},
            {"please send the doctor to operatory three", "Op 3", "Doctor Needed"},
            {"emergency chair three", "Op 3", "Emergency"},
            {"checkout", "", "Checkout"},
            {"checkout desk", "Checkout Desk", ""},
            {"checkout at the checkout desk", "Checkout Desk", "Checkout"},
        };
        // The tags made here are looked up word for word by expectStillWrong(), so a change to
        // their form or to a phrase must be carried over to its list.
        for (const char *voice : {"en-us", "en-gb"})
            for (const auto &[said, room, type] : phrases)
                QTest::addRow("%s: %s", voice, said) << voice << said << room << type;
    }
    void numbersAsStaffSayThemPageTheirRoom() {
        QFETCH(QString, voice);
        QFETCH(QString, said);
        QFETCH(QString, room);
        QFETCH(QString, type);
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // This function runs once for each row, so the board and its vocabulary are static: they
        // stay the same ones the shared recogniser was prepared with.
        static const QList<Room> rooms =
            BoardFixtures::roomsNamed({"Room 1", "Room 11", "Room 101", "Op 3", "Checkout Desk"});
        static const QList<AlertType> types =
            BoardFixtures::typesLabelled({"Doctor Needed", "Emergency", "Checkout"});
        static const VoiceMatch::Vocabulary vocabulary = VoiceMatch::vocabulary(rooms, types);
        // The first row to get here sets up the recogniser and the later rows reuse it, so the
        // model is loaded and the phrases are prepared once for the table.
        if (!numbers) {
            numbers = std::make_unique<PocketSphinxRecognizer>(PocketSphinxRecognizer::Input::Files);
            QVERIFY(QCoro::waitFor(numbers->initialize()));
            QSignalSpy prepared(numbers.get(), &PocketSphinxRecognizer::prepared);
            numbers->prepare(vocabulary.roomPhrases(), vocabulary.typePhrases(), vocabulary.decoys);
            // Runs the event loop until the phrases are ready, so the first row does not listen
            // before they are.
            QTRY_COMPARE(prepared.size(), 1);
        }
        const Heard heard = listenTo(*numbers, SpokenPhrases::say(dir.path(), said, voice));
        QVERIFY(heard.ended);
        const VoiceMatch::Match match = VoiceMatch::matchSpoken(heard.final, vocabulary, rooms, types);
        const QString gotRoom = match.room ? match.room->name : QString();
        const QString gotType = match.type ? match.type->label : QString();
        const QString why = QStringLiteral("heard \"%1\": %2 → %3").arg(heard.final, gotRoom, gotType);
        // Never a page offered for a wrong room or type, even where a row is still misheard.
        QVERIFY2(gotRoom.isEmpty() || gotType.isEmpty() || (gotRoom == room && gotType == type),
                 qPrintable(why));
        // Must stand between the two checks. Placed higher, the expected failure would apply to
        // the check for a wrong page, which these rows have to pass like the others.
        expectStillWrong({"en-us: checkout", "en-gb: emergency in room eleven"});
        QVERIFY2(gotRoom == room && gotType == type, qPrintable(why));
    }

    void nineInTenSpokenCommandsAreUnderstood() {
        // Without this, a run in which nothing was heard would pass the next check, as 0 >= 0.
        QVERIFY(heardAll > 0);
        // Whole numbers avoid any rounding. With all 58 rows heard, 53 right pass (530 >= 522) and
        // 52 do not (520 < 522).
        QVERIFY2(heardRight * 10 >= heardAll * 9,
                 qPrintable(QStringLiteral("%1 of %2 understood").arg(heardRight).arg(heardAll)));
    }

    // The board ends at Op 5, so the operatories named here do not exist, and "thirteen" is close
    // in sound to "three", which does. The other phrases are everyday talk that must not turn into
    // a command.
    void speechNamingNoRoomOnTheBoardOffersNoPage_data() {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("said");
        QTest::addColumn<double>("snrDb"); // 0: clean
        QTest::addColumn<QString>("type"); // the type it names, if any: that alone may be matched
        const QList<std::pair<const char *, const char *>> phrases = {
            {"doctor needed in op thirteen", "Doctor Needed"},
            {"doctor needed in op six", "Doctor Needed"},
            {"emergency in op nine", "Emergency"},
            {"can you send the hygienist to op eight", "Hygienist Needed"},
            {"hello how are you", ""},
            {"what time is lunch today", ""},
            {"thank you very much", ""},
            {"the patient is on the phone", ""},
            {"good morning", ""},
        };
        // Nine phrases in two voices give 18 clean rows. The first five, four commands and one
        // greeting, are then repeated at two noise levels for 10 more.
        for (const char *voice : {"en-us", "en-gb"})
            for (const auto &[said, type] : phrases)
                QTest::addRow("%s: %s", voice, said) << voice << said << 0.0 << type;
        // Noise over speech the board has no room for, and over speech it has.
        for (const double snr : {10.0, 5.0})
            for (const auto &[said, type] : phrases.mid(0, 5))
                QTest::addRow("en-us, %.0f dB: %s", snr, said) << "en-us" << said << snr << type;
    }
    void speechNamingNoRoomOnTheBoardOffersNoPage() {
        QFETCH(QString, voice);
        QFETCH(QString, said);
        QFETCH(double, snrDb);
        QFETCH(QString, type);
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        QString file = SpokenPhrases::say(dir.path(), said, voice);
        // Zero marks a clean row, whose file is used as it was spoken.
        if (snrDb > 0)
            file = SpokenPhrases::withNoise(dir.path(), file, snrDb);
        QVERIFY(!file.isEmpty());
        const Heard heard = listenTo(*files, file);
        QVERIFY(heard.ended);
        const auto [gotRoom, gotType] = matched(heard.final);
        const QString why = QStringLiteral("heard \"%1\": %2 → %3").arg(heard.final, gotRoom, gotType);
        // A page needs both a room and a type, so one of them must be missing. For "doctor needed
        // in op six", "Doctor Needed" alone passes, "Op 5" with "Doctor Needed" fails, and so does
        // "Emergency" alone, because the type was never said.
        QVERIFY2((gotRoom.isEmpty() || gotType.isEmpty()) && (gotType.isEmpty() || gotType == type),
                 qPrintable(why + " would be offered"));
    }

    // A row uses one of two columns: level when nothing is said, snrDb when a command is. The
    // unused one is 0.
    void noiseAndNoisyCommandsNeverNameAWrongRoom_data() {
        QTest::addColumn<QString>("said"); // empty: noise or silence alone
        QTest::addColumn<double>("snrDb");
        QTest::addColumn<double>("level"); // noise alone: its level
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("type");
        QTest::newRow("silence") << "" << 0.0 << 0.0 << ""
                                 << "";
        QTest::newRow("quiet hiss") << "" << 0.0 << 300.0 << ""
                                    << "";
        QTest::newRow("loud hiss") << "" << 0.0 << 3000.0 << ""
                                   << "";
        QTest::newRow("roar") << "" << 0.0 << 12000.0 << ""
                              << "";
        const QList<std::array<const char *, 3>> commands = {
            {"doctor needed in op two", "Op 2", "Doctor Needed"},
            {"emergency in the lab", "Lab", "Emergency"},
            {"we need the hygienist in op three", "Op 3", "Hygienist Needed"},
            {"front desk checkout", "Front Desk", "Checkout"},
        };
        // A lower ratio means louder noise, so the rows go from nearly clean at 40 dB to heavily
        // disturbed at 2 dB.
        for (const double snr : {40.0, 10.0, 5.0, 2.0})
            for (const auto &[said, room, type] : commands)
                QTest::addRow("%.0f dB: %s", snr, said) << said << snr << 0.0 << room << type;
    }
    void noiseAndNoisyCommandsNeverNameAWrongRoom() {
        QFETCH(QString, said);
        QFETCH(double, snrDb);
        QFETCH(double, level);
        QFETCH(QString, room);
        QFETCH(QString, type);
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // With no phrase the file is noise alone, and level 0 makes it silence. Otherwise the
        // phrase is spoken first and the noise is then mixed into it.
        const QString file =
            said.isEmpty()
                ? SpokenPhrases::noise(dir.path(), 3000, level)
                : SpokenPhrases::withNoise(dir.path(), SpokenPhrases::say(dir.path(), said, "en-us"), snrDb);
        QVERIFY(!file.isEmpty());
        const Heard heard = listenTo(*files, file);
        QVERIFY(heard.ended);
        const auto [gotRoom, gotType] = matched(heard.final);
        const QString why = QStringLiteral("heard \"%1\": %2 → %3").arg(heard.final, gotRoom, gotType);
        // Stricter than the check for rooms missing from the board: a wrong room fails even when
        // no type was matched. For noise alone both expected names are empty, so matching anything
        // at all fails.
        QVERIFY2((gotRoom.isEmpty() || gotRoom == room) && (gotType.isEmpty() || gotType == type),
                 qPrintable(why));
    }

    void wordsComeWhileTheUserSpeaks() {
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        const Heard heard =
            listenTo(*files, SpokenPhrases::say(dir.path(), "hygienist needed in op three please", "en-us"));
        QVERIFY(heard.ended);
        // One partial result could be the whole phrase at the end; two or more, the first shorter
        // than the final text, show that words came along the way.
        QVERIFY2(heard.partials.size() >= 2, qPrintable(heard.partials.join(" / ")));
        QVERIFY(heard.partials.first().size() < heard.final.size()); // the transcript grows
        // The final result brings no words that the user has not already seen in the transcript.
        QCOMPARE(heard.partials.last(), heard.final);
        QVERIFY(!files->isListening());
    }

    void listeningEndsAfterThePauseOrAtTheLimit() {
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // The first phrase has no silence after it and the second none before it, so the gap
        // between them is set by joined() alone: 2500 ms against the 1000 ms pause allowed.
        const QString first = SpokenPhrases::say(dir.path(), "doctor needed in op two", "en-us", 300, 0);
        const QString second = SpokenPhrases::say(dir.path(), "emergency", "en-us", 0, 500);
        ListenRequest request;
        request.pauseFor = 1000ms;
        // A pause longer than the one allowed ends the command: what follows is not heard.
        Heard heard = listenTo(*files, SpokenPhrases::joined(dir.path(), first, second, 2500), request);
        QVERIFY(heard.ended);
        QVERIFY2(heard.final.contains("op two") && !heard.final.contains("emergency"),
                 qPrintable(heard.final));

        // Speech that starts after the limit is not heard at all.
        request.listenFor = 1000ms;
        // The request still carries the pause from above and now the limit as well. The phrase
        // begins 2500 ms into the file, well after the 1000 ms limit.
        heard = listenTo(
            *files, SpokenPhrases::say(dir.path(), "doctor needed in op two", "en-us", 2500, 500), request);
        QVERIFY(heard.ended);
        // A listen that heard nothing still ends with a final result, whose text is empty. A
        // caller waiting for the end depends on that.
        QCOMPARE(heard.final, QString());
    }

    void stopGivesTheWordsHeardSoFar() {
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // A recogniser of its own, because real-time pacing would slow down the tests that share
        // the other one.
        PocketSphinxRecognizer paced(PocketSphinxRecognizer::Input::Files);
        QVERIFY(QCoro::waitFor(paced.initialize()));
        paced.prepare(demoVocabulary().roomPhrases(), demoVocabulary().typePhrases(),
                      demoVocabulary().decoys);
        // At the pace of speech, audio is still to come when the first words arrive, so stop()
        // really interrupts the listen. Unpaced, the file could be finished by then.
        paced.setRealTime(true);
        QSignalSpy statuses(&paced, &SpeechRecognizer::status);
        // The callback stops the recogniser from within its own result signal, at the first
        // partial words.
        const Heard heard =
            listenTo(paced, SpokenPhrases::say(dir.path(), "assistant needed in op four", "en-us", 300, 4000),
                     {}, [&paced](const QString &) { paced.stop(); });
        QVERIFY(heard.ended);
        // Exactly one: after stop() no further partial result may come, only the final one.
        QCOMPARE(heard.partials.size(), 1);
        QVERIFY(!heard.final.isEmpty());
        QVERIFY(!paced.isListening());
        QStringList said;
        for (const auto &s : statuses)
            said << s.at(0).toString();
        // The order matters as well as the set: listening is reported as over before the whole
        // listen is reported as done.
        QCOMPARE(said, (QStringList{"listening", "notListening", "done"}));
    }

    void aListenThatCannotStartSaysWhy() {
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // Watches the shared recogniser over all three refusals below. A listen that never started
        // must not send a result, not even an empty one.
        QSignalSpy results(files.get(), &SpeechRecognizer::result);
        // This expects an empty queue, so the tests before it must not leave a file behind on the
        // shared recogniser.
        QCOMPARE(QCoro::waitFor(files->listen({})), QStringLiteral("no audio file queued"));
        QVERIFY(!files->isListening());

        files->queueAudioFile(dir.filePath("missing.wav"));
        // Only the start is compared, because the rest of the message depends on the temporary
        // directory.
        QVERIFY(QCoro::waitFor(files->listen({})).startsWith(QStringLiteral("cannot read ")));
        QVERIFY(!files->isListening());

        ListenRequest german;
        german.localeId = QStringLiteral("de_DE");
        // A readable file is queued so that the language is the only reason left to refuse.
        files->queueAudioFile(SpokenPhrases::say(dir.path(), "emergency", "en-us"));
        QCOMPARE(QCoro::waitFor(files->listen(german)),
                 QStringLiteral("the language de_DE is not installed"));
        QVERIFY(!files->isListening());
        QCOMPARE(results.size(), 0);

        // The directory is never created, so initialize() finds no model there and gives the
        // reason through initError().
        PocketSphinxRecognizer noModel(PocketSphinxRecognizer::Input::Files, dir.filePath("no-model"));
        QVERIFY(!QCoro::waitFor(noModel.initialize()));
        QVERIFY(noModel.initError().startsWith(QStringLiteral("Speech model missing: ")));
        // Audio is queued here too, so the refusal comes from the missing model and not from an
        // empty queue.
        noModel.queueAudioFile(SpokenPhrases::say(dir.path(), "emergency", "en-us"));
        QCOMPARE(QCoro::waitFor(noModel.listen({})), QStringLiteral("speech recognition is not available"));
    }

    void theMicrophoneHearsCommands() {
        // A virtual microphone in the test session's PulseAudio: a null sink of its own whose monitor
        // is the default input, and espeak-ng's phrases played into that sink.
        MENDORA_REQUIRE_REAL_PART(espeakThere(), "espeak-ng");
        // Asks for the session's own sound server because the test loads modules and changes the
        // default source, which should not happen to the sound setup of someone's desktop.
        MENDORA_REQUIRE_REAL_PART(!qEnvironmentVariableIsEmpty("PULSE_SERVER") &&
                                      !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty(),
                                  "PulseAudio (the test session's)");
        // The process id keeps the names apart when several runs share one sound server.
        const QString sink = QStringLiteral("mendora_mic_%1").arg(QCoreApplication::applicationPid());
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + sink});
        QVERIFY(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
        // pactl prints the index of the module it loaded, and unload-module needs that index
        // later.
        const QString sinkModule = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        // A monitor is no microphone to the media stack: a source remapped from it is.
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                     "master=" + sink + ".monitor", "source_name=" + sink + "_in"});
        QVERIFY(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
        const QString sourceModule = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        // Runs on any return from here on, a failed check included. The source goes first because
        // it is fed from the sink's monitor.
        const auto unload = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("pactl"), {"unload-module", sourceModule});
            QProcess::execute(QStringLiteral("pactl"), {"unload-module", sinkModule});
        });
        // Done before the recogniser is created, so that the virtual source is already the default
        // input when it looks for a microphone.
        QCOMPARE(QProcess::execute(QStringLiteral("pactl"), {"set-default-source", sink + "_in"}), 0);

        PocketSphinxRecognizer microphone(PocketSphinxRecognizer::Input::Microphone);
        QVERIFY2(QCoro::waitFor(microphone.initialize()), qPrintable(microphone.initError()));
        microphone.prepare(demoVocabulary().roomPhrases(), demoVocabulary().typePhrases(),
                           demoVocabulary().decoys);
        const QList<std::array<const char *, 3>> phrases = {
            {"doctor needed in op two", "Op 2", "Doctor Needed"},
            {"emergency in the lab please", "Lab", "Emergency"},
            {"hygienist needed for op five", "Op 5", "Hygienist Needed"},
        };
        for (const auto &[said, room, type] : phrases) {
            // No silence is added at the end: once playback is over, the null sink's monitor goes
            // on delivering silence, and the allowed pause then ends the listen.
            const QString file = SpokenPhrases::say(dir.path(), said, "en-us", 300, 0);
            QVERIFY(!file.isEmpty());
            // The phrase plays once the microphone is open.
            QProcess player;
            // Starting playback at the "listening" status keeps the first words from being lost.
            // The phrase goes to the sink by name, and from there through the monitor into the
            // source being recorded.
            const auto play = connect(&microphone, &SpeechRecognizer::status, this, [&](const QString &s) {
                if (s == QLatin1String("listening"))
                    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, file});
            });
            ListenRequest request;
            request.pauseFor = 800ms;
            const Heard heard = listenTo(microphone, QString(), request);
            // The lambda refers to this round's player and file, so it is disconnected before they
            // go out of scope; the next phrase connects its own.
            disconnect(play);
            // Destroying a QProcess that is still running kills it, so playback gets up to five
            // seconds to finish.
            player.waitForFinished(5000);
            QVERIFY(heard.ended);
            const auto [gotRoom, gotType] = matched(heard.final);
            const QString why = QStringLiteral("said \"%1\", heard \"%2\"").arg(said, heard.final);
            // Unlike in the table of spoken commands, a refusal fails here: each of these phrases
            // must give exactly its room and type.
            QVERIFY2(gotRoom == QLatin1String(room), qPrintable(why));
            QVERIFY2(gotType == QLatin1String(type), qPrintable(why));
        }
    }
};

// The environment is isolated before the application object exists, so nothing Qt reads at
// start-up comes from the user's own settings. A core application is enough: these tests open no
// window, but their waits need an event loop.
int main(int argc, char **argv) {
    isolateTestEnvironment();
    QCoreApplication app(argc, argv);
    VoiceRecognitionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "VoiceRecognitionTest.moc"
