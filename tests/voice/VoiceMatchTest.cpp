/*
 * Tests the step between a board's written names and the words spoken for them, in both
 * directions. Names become spoken forms, with further sayings for rooms and types, and these are
 * gathered with decoys and everyday words into a Vocabulary. That vocabulary, together with the
 * rooms and types it was built from, is then used to find the room and type in a heard phrase, or
 * to put the board's spelling back into it. The tests follow this order, so a fault in an early
 * step tends to show in the later ones as well.
 */
#include "voice/VoiceMatch.h"

#include "BoardFixtures.h"
#include "TestEnv.h"

using namespace VoiceMatch;

namespace {
QList<Room> rooms(const QStringList &names) {
    return BoardFixtures::roomsNamed(names);
}
QList<AlertType> types(const QStringList &labels) {
    return BoardFixtures::typesLabelled(labels, 10);
}
} // namespace

class VoiceMatchTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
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
        // The spoken form has no "and". roomSayings adds that variant, as its row for Room 101
        // shows.
        QTest::newRow("hundreds") << "Suite 105"
                                  << "suite one hundred five";
        QTest::newRow("round hundred") << "Room 300"
                                       << "room three hundred";
        // From 1000 on a number is read as single digits, so 2024 is "two zero two four" and not
        // "two thousand twenty four".
        QTest::newRow("digit by digit from 1000") << "Line 2024"
                                                  << "line two zero two four";
        QTest::newRow("signs separate words") << "X-Ray"
                                              << "x ray";
        // A change between letters and digits splits words even without a space: Op3b becomes op,
        // 3, b.
        QTest::newRow("digits glued to letters") << "Op3b"
                                                 << "op three b";
        QTest::newRow("zero") << "Chair 0"
                              << "chair zero";
        // A name made only of signs gives an empty form, and roomSayings then gives an empty list,
        // so it adds nothing to listen for.
        QTest::newRow("no words at all") << "—"
                                         << "";
    }
    void numbersAndNamesAsSaid() {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QCOMPARE(spokenForm(name), said);
    }

    void roomsAreSaidAsStaffSayThem_data() {
        QTest::addColumn<QString>("name");
        // The words op, operatory, room and chair stand in for one another before a number, so a
        // name with one of them gets a saying for each.
        QTest::addColumn<QStringList>("sayings");
        QTest::newRow("a room word and its number")
            << "Op 3" << QStringList{"op three", "operatory three", "room three", "chair three"};
        // Eleven has a single spoken form, so there are four sayings. None may be built from its
        // digits, as "one one" would begin like room one.
        QTest::newRow("eleven is not one")
            << "Room 11" << QStringList{"room eleven", "op eleven", "operatory eleven", "chair eleven"};
        // The number has four forms here (with and without "and", with "oh", with "zero"), and
        // four room words make 4 * 4 = 16 sayings.
        QTest::newRow("a hundred and one") << "Room 101"
                                           << QStringList{"room one hundred one",
                                                          "room one hundred and one",
                                                          "room one oh one",
                                                          "room one zero one",
                                                          "op one hundred one",
                                                          "op one hundred and one",
                                                          "op one oh one",
                                                          "op one zero one",
                                                          "operatory one hundred one",
                                                          "operatory one hundred and one",
                                                          "operatory one oh one",
                                                          "operatory one zero one",
                                                          "chair one hundred one",
                                                          "chair one hundred and one",
                                                          "chair one oh one",
                                                          "chair one zero one"};
        QTest::newRow("no room word") << "Front Desk" << QStringList{"front desk"};
        QTest::newRow("nothing to say") << "—" << QStringList();
    }
    void roomsAreSaidAsStaffSayThem() {
        QFETCH(QString, name);
        QFETCH(QStringList, sayings);
        // Only the first place is fixed, so the lists are sorted before the full comparison. Using
        // value(0) gives an empty string for an empty list, which lets the row with nothing to say
        // pass through the same check.
        QStringList got = roomSayings(name);
        QCOMPARE(got.value(0), sayings.value(0)); // the board's own form first
        got.sort();
        sayings.sort();
        QCOMPARE(got, sayings);
    }

    void aTypeIsAlsoSaidByItsOwnWord() {
        const QStringList labels{"Doctor Needed", "Hygienist Needed", "Lab Needed", "Emergency"};
        // The short form drops "needed". It is allowed here because no room is called "Doctor",
        // while in the next check the room "Lab" takes the word "lab" away from the type.
        QCOMPARE(typeSayings("Doctor Needed", labels, {"Lab", "Op 1"}),
                 (QStringList{"doctor needed", "doctor"}));
        QCOMPARE(typeSayings("Lab Needed", labels, {"Lab", "Op 1"}),
                 QStringList{"lab needed"}); // "lab" is a room
        QCOMPARE(typeSayings("Emergency", labels, {}), QStringList{"emergency"});
    }

    void theBoardsVocabularyHasDecoysForTheRoomsItLacks() {
        // Op 1 and Op 2 are numbered, so other numbers are added as decoys under the different
        // room words. Speech about a room the board lacks then has something of its own to match.
        const Vocabulary v = vocabulary(rooms({"Op 1", "Op 2", "Front Desk"}), types({"Doctor Needed"}));
        QVERIFY(v.roomPhrases().contains("operatory two"));
        for (const char *decoy : {"op six", "op thirteen", "room nine", "chair twenty"})
            QVERIFY2(v.decoys.contains(decoy), decoy);
        // "room two" is another way to say Op 2. A decoy equal to any saying of a real room would
        // hide that room, so the sayings have to be excluded and not just the written names.
        for (const char *own : {"op one", "op two", "room two"})
            QVERIFY2(!v.decoys.contains(own), own);
        QVERIFY(!v.outside.contains("six")); // a decoy's word is no way out
        QVERIFY(v.outside.contains("hello"));
        // A board without numbered rooms needs no decoys.
        QVERIFY(vocabulary(rooms({"Lab", "X-Ray"}), types({"Emergency"})).decoys.isEmpty());
    }

    void spokenCommandsNameTheRoomOnItsOwnWords_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("type");
        QTest::newRow("type then room") << "doctor needed in op two"
                                        << "Op 2"
                                        << "Doctor Needed";
        QTest::newRow("room then type") << "op two doctor needed"
                                        << "Op 2"
                                        << "Doctor Needed";
        QTest::newRow("carrier words") << "can you send the doctor to operatory two"
                                       << "Op 2"
                                       << "Doctor Needed";
        // "room one" is also a way to say Op 1, which is on this board. The longer saying has to
        // win, or the alert would go to the wrong room.
        QTest::newRow("a number said in groups") << "emergency in room one oh one"
                                                 << "Room 101"
                                                 << "Emergency";
        // The board writes Op 11 but "chair" is heard, so the match goes through the room's
        // sayings and not its written name.
        QTest::newRow("eleven, not one") << "emergency chair eleven"
                                         << "Op 11"
                                         << "Emergency";
        // The decoy is recognised but names no room on the board, so the room stays empty while
        // the type is still reported.
        QTest::newRow("a room the board lacks") << "doctor needed in op six"
                                                << ""
                                                << "Doctor Needed";
        QTest::newRow("thirteen is not three") << "doctor needed in op thirteen"
                                               << ""
                                               << "Doctor Needed";
        // "checkout" is a type as well, but here it belongs to the room's name. Words used up by
        // the room must not also count as a type; said alone, as in the next row, the word is the
        // type.
        QTest::newRow("a type word inside a room's name") << "checkout desk please"
                                                          << "Checkout Desk"
                                                          << "";
        QTest::newRow("the type alone") << "checkout"
                                        << ""
                                        << "Checkout";
        QTest::newRow("everyday speech") << "hello good morning"
                                         << ""
                                         << "";
        // Everyday words around a command void all of it: neither room nor type is reported,
        // although both were said. Carrier words such as "can you send the" do no such harm.
        QTest::newRow("everyday words around a command") << "good morning doctor in op two"
                                                         << ""
                                                         << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void spokenCommandsNameTheRoomOnItsOwnWords() {
        QFETCH(QString, heard);
        QFETCH(QString, room);
        QFETCH(QString, type);
        // The vocabulary is built from the same two lists that are passed to matchSpoken, so a
        // saying found in it can be traced back to an entry of the board.
        const QList<Room> board = rooms({"Op 1", "Op 2", "Op 11", "Room 101", "Checkout Desk"});
        const QList<AlertType> alerts = types({"Doctor Needed", "Emergency", "Checkout"});
        const Match m = matchSpoken(heard, vocabulary(board, alerts), board, alerts);
        // A missing room or type is compared as an empty string, so one table can hold full,
        // partial and empty matches.
        QCOMPARE(m.room ? m.room->name : QString(), room);
        QCOMPARE(m.type ? m.type->label : QString(), type);
    }

    void saidNamesGoBackToTheBoardsSpelling_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("spelled");
        QTest::newRow("a type and a room") << "doctor needed in operatory two"
                                           << "Doctor Needed in Op 2";
        // "doctor" keeps its lower case: it is a short saying of the type, and only the full label
        // "doctor needed" is put back, as the row above shows.
        QTest::newRow("a number in groups") << "doctor to room one oh one"
                                            << "doctor to Room 101";
        // Op 20 is on this board too. If its shorter saying were replaced first, the result would
        // be "Op 20 one please".
        QTest::newRow("the longer name first") << "op twenty one please"
                                               << "Op 21 please";
        // "opt two" must not be touched: a saying is replaced only where it begins and ends at
        // word borders.
        QTest::newRow("not inside a word") << "opt two"
                                           << "opt two";
        QTest::newRow("twice") << "op two or op two"
                               << "Op 2 or Op 2";
        QTest::newRow("nothing to put back") << "hello"
                                             << "hello";
    }
    void saidNamesGoBackToTheBoardsSpelling() {
        QFETCH(QString, heard);
        QFETCH(QString, spelled);
        const QList<Room> board = rooms({"Op 2", "Op 20", "Op 21", "Room 101"});
        const QList<AlertType> alerts = types({"Doctor Needed"});
        QCOMPARE(toBoardSpelling(heard, vocabulary(board, alerts), board, alerts), spelled);
    }
};

MENDORA_TEST_MAIN(VoiceMatchTest)
#include "VoiceMatchTest.moc"
