#include "voice/VoiceMatch.h"

#include "BoardFixtures.h"
#include "TestEnv.h"

using namespace VoiceMatch;

namespace {
QList<Room> rooms(const QStringList &names) {
    return BoardFixtures::roomsNamed(names);
}
QList<ButtonType> types(const QStringList &labels) {
    return BoardFixtures::typesLabelled(labels, 10);
}
} // namespace

class VoiceMatchTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fuzzyScore_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("score");
        QTest::newRow("whole name") << "doctor needed in op 2"
                                    << "op 2" << 1.0;
        QTest::newRow("one word of two") << "doctor in operatory three"
                                         << "operatory 3" << 0.5;
        QTest::newRow("type, one word of two") << "doctor in operatory three"
                                               << "doctor needed" << 0.5;
        QTest::newRow("short words never count") << "doctor in operatory three"
                                                 << "op 3" << 0.0;
        QTest::newRow("op 1 is not in op 10") << "op 10"
                                              << "op 1" << 0.0;
        QTest::newRow("op 10 is") << "op 10"
                                  << "op 10" << 1.0;
        QTest::newRow("a word inside a longer word") << "doctor to the laboratory"
                                                     << "lab chair" << 0.0;
        QTest::newRow("a word before punctuation") << "doctor, lab."
                                                   << "lab chair" << 0.5;
        QTest::newRow("two-letter words only") << "op ok now"
                                               << "ok go" << 0.0;
        QTest::newRow("the whole two-letter label") << "say ok go now"
                                                    << "ok go" << 1.0;
        QTest::newRow("empty name") << "anything"
                                    << "" << 0.0;
    }
    void fuzzyScore() {
        QFETCH(QString, words);
        QFETCH(QString, name);
        QFETCH(double, score);
        QCOMPARE(_fuzzyScore(words, name), score);
    }

    void parseTranscript_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("roomNames");
        QTest::addColumn<QStringList>("typeLabels");
        QTest::addColumn<QString>("room"); // "" for none
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        const QStringList demoRooms{"Op 1", "Op 2", "Front Desk", "Lab", "X-Ray"};
        const QStringList demoTypes{"Doctor Needed", "Hygienist Needed", "Nitrous Needed", "Emergency"};
        QTest::newRow("both") << "Doctor needed in Op 2" << demoRooms << demoTypes << "Op 2"
                              << "Doctor Needed"
                              << "Matched! Tap Send to page.";
        QTest::newRow("type only") << "nitrous please" << demoRooms << demoTypes << ""
                                   << "Nitrous Needed"
                                   << "Alert matched — select a room below.";
        QTest::newRow("room only") << "front desk" << demoRooms << demoTypes << "Front Desk"
                                   << ""
                                   << "Room matched — tap an alert type below.";
        QTest::newRow("nothing") << "hello there" << demoRooms << demoTypes << ""
                                 << ""
                                 << "Could not match a room or alert type.\nTry: \"Doctor in Op 3\"";
        QTest::newRow("op 10, not op 1")
            << "emergency op 10" << QStringList{"Op 1", "Op 10"} << demoTypes << "Op 10"
            << "Emergency"
            << "Matched! Tap Send to page.";
        QTest::newRow("op 1, not op 10")
            << "emergency op 1 please" << QStringList{"Op 10", "Op 1"} << demoTypes << "Op 1"
            << "Emergency"
            << "Matched! Tap Send to page.";
        QTest::newRow("equal scores: the longer name")
            << "doctor needed in lab two" << QStringList{"Lab", "Lab Two"} << demoTypes << "Lab Two"
            << "Doctor Needed"
            << "Matched! Tap Send to page.";
        QTest::newRow("equal scores and length: the first")
            << "wing please" << QStringList{"North Wing", "South Wing"} << demoTypes << "North Wing"
            << ""
            << "Room matched — tap an alert type below.";
        // 3 of 10 words is exactly 0.3: not enough for a room; 1 of 4 is exactly 0.25: not enough for a type.
        QTest::newRow("room at exactly 0.3")
            << "alpha beta gamma"
            << QStringList{"alpha beta gamma delta epsilon zeta theta iota kappa lambda"} << QStringList{}
            << ""
            << ""
            << "Could not match a room or alert type.\nTry: \"Doctor in Op 3\"";
        QTest::newRow("type at exactly 0.25")
            << "alpha" << QStringList{} << QStringList{"alpha beta gamma delta"} << ""
            << ""
            << "Could not match a room or alert type.\nTry: \"Doctor in Op 3\"";
        QTest::newRow("type just above 0.25")
            << "alpha" << QStringList{} << QStringList{"alpha beta gamma"} << ""
            << "alpha beta gamma"
            << "Alert matched — select a room below.";
        QTest::newRow("no rooms, no types")
            << "doctor" << QStringList{} << QStringList{} << ""
            << ""
            << "Could not match a room or alert type.\nTry: \"Doctor in Op 3\"";
    }
    void parseTranscript() {
        QFETCH(QString, words);
        QFETCH(QStringList, roomNames);
        QFETCH(QStringList, typeLabels);
        QFETCH(QString, room);
        QFETCH(QString, type);
        QFETCH(QString, status);
        const Match match = _parseTranscript(words, rooms(roomNames), types(typeLabels));
        QCOMPARE(match.room ? match.room->name : QString(), room);
        QCOMPARE(match.type ? match.type->label : QString(), type);
        QCOMPARE(match.status, status);
    }

    void numbersAndNamesAsSaid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("digit") << "Op 2"
                               << "op two";
        QTest::newRow("teen") << "Room 12"
                              << "room twelve";
        QTest::newRow("tens") << "Bay 40"
                              << "bay forty";
        QTest::newRow("tens and ones") << "Op 21"
                                       << "op twenty one";
        QTest::newRow("hundreds") << "Suite 105"
                                  << "suite one hundred five";
        QTest::newRow("round hundred") << "Room 300"
                                       << "room three hundred";
        QTest::newRow("digit by digit from 1000") << "Line 2024"
                                                  << "line two zero two four";
        QTest::newRow("signs separate words") << "X-Ray"
                                              << "x ray";
        QTest::newRow("digits glued to letters") << "Op3b"
                                                 << "op three b";
        QTest::newRow("zero") << "Chair 0"
                              << "chair zero";
        QTest::newRow("no words at all") << "—"
                                         << "";
    }
    void numbersAndNamesAsSaid() {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QCOMPARE(spokenForm(name), said);
    }

    void saidNamesGoBackToTheBoardsSpelling_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("spelled");
        QTest::newRow("a type and a room, as said") << "doctor needed in op two"
                                                    << "Doctor Needed in Op 2";
        QTest::newRow("the longer name first") << "op twenty one please"
                                               << "Op 21 please";
        QTest::newRow("not inside a word") << "opt two"
                                           << "opt two";
        QTest::newRow("a type and a room") << "Hygienist Needed for X RAY"
                                           << "Hygienist Needed for X-Ray";
        QTest::newRow("twice") << "op one or op one"
                               << "Op 1 or Op 1";
        QTest::newRow("nothing to put back") << "hello"
                                             << "hello";
    }
    void saidNamesGoBackToTheBoardsSpelling() {
        QFETCH(QString, words);
        QFETCH(QString, spelled);
        const QStringList names{"Op 1",         "Op 2", "Op 20", "Op 21", "X-Ray", "Hygienist Needed",
                                "Doctor Needed"};
        QCOMPARE(toBoardSpelling(words, names), spelled);
    }

    void saidNumbersMatchTheRoom() {
        const QList<Room> board = rooms({"Op 1", "Op 2", "Op 12"});
        const QList<ButtonType> alerts = types({"Doctor Needed"});
        QStringList names;
        for (const Room &r : board)
            names << r.name;
        for (const ButtonType &b : alerts)
            names << b.label;
        const Match match = _parseTranscript(
            toBoardSpelling(QStringLiteral("doctor needed in op twelve"), names), board, alerts);
        QCOMPARE(match.room ? match.room->name : QString(), QStringLiteral("Op 12"));
        QCOMPARE(match.status, QStringLiteral("Matched! Tap Send to page."));
    }
};

MENDORA_TEST_MAIN(VoiceMatchTest)
#include "VoiceMatchTest.moc"
