/*
 * Checks how rooms, room statuses and alert types are read from JSON, and which bad input is
 * refused with WireError and which falls back to a default. The theme is loaded once before the
 * slots run, because the room colours are compared against its info colour. The two table-driven
 * slots take their rows from the matching _data slots, while the others hold their input inline.
 */
#include "TestEnv.h"
// JSON texts holding a "#" are plain string literals: moc misreads raw strings that contain one.
#include "domain/BoardState.h"
#include "ui/ThemeService.h"

namespace {
Json json(const char *text) {
    return Json::parse(text);
}
} // namespace

class DomainReadersTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the other slots. AppTheme::info() is the fallback handed to cardColor and
    // statusColor below, so the expected ff1565c0 values hold only with this theme loaded.
    void initTestCase() {
        clearPreferences();
        ThemeService::instance().load(); // dark_modern: info is 0xFF1565C0
    }

    void roomReading_data() {
        QTest::addColumn<QByteArray>("room");
        QTest::addColumn<bool>("reads");
        // Rows that must fail leave this empty, as there is no room to check then.
        QTest::addColumn<QString>("expect"); // "field=value" checks, ';'-separated
        QTest::newRow("full")
            << QByteArray("{\"id\":3,\"name\":\"Op 3\",\"description\":\"Hygiene\",\"color\":\"#2E7D32\", "
                          "\"status\":\"patient_seated\",\"status_since\":\"2025-03-03T14:05:09Z\",\"sticky_"
                          "note\":\"Latex allergy\"}")
            << true << "status=Patient Seated;card=ff2e7d32;statusColor=ff1565c0;note=Latex allergy";
        QTest::newRow("missing colour is blue") << QByteArray(R"({"id":1,"name":"Op 1"})") << true
                                                << "card=ff1565c0;status=Available;since=none;note=";
        // The read succeeds and the room keeps the text "blue" as it came; only the card colour
        // falls back.
        QTest::newRow("colour name falls back to info")
            << QByteArray(R"({"id":1,"name":"Op 1","color":"blue"})") << true
            << "card=ff1565c0;colorText=blue";
        // Status texts are matched with their case, and one that is not known does not make the
        // read fail.
        QTest::newRow("status in other case is available")
            << QByteArray(R"({"id":1,"name":"Op 1","status":"Patient_Waiting"})") << true
            << "status=Available";
        // For these four optional fields and the time, null counts the same as a missing key.
        QTest::newRow("nulls give defaults")
            << QByteArray(R"({"id":1,"name":"Op 1","description":null,"color":null,"status":null,
                              "status_since":null,"sticky_note":null})")
            << true << "status=Available;card=ff1565c0;since=none;note=";
        QTest::newRow("unparsable status_since is none")
            << QByteArray(R"({"id":1,"name":"Op 1","status_since":"soon"})") << true << "since=none";
        // The wrong JSON type is an error, unlike text that is not a date, which the row above
        // reads as no time.
        QTest::newRow("numeric status_since fails")
            << QByteArray(R"({"id":1,"name":"Op 1","status_since":17})") << false << "";
        QTest::newRow("numeric name fails") << QByteArray(R"({"id":1,"name":7})") << false << "";
        QTest::newRow("text id fails") << QByteArray(R"({"id":"1","name":"Op 1"})") << false << "";
        // JSON keeps 1.0 as a floating-point number, so it is refused although its value is whole.
        QTest::newRow("fraction id fails") << QByteArray(R"({"id":1.0,"name":"Op 1"})") << false << "";
        QTest::newRow("missing name fails") << QByteArray(R"({"id":1})") << false << "";
        QTest::newRow("numeric note fails")
            << QByteArray(R"({"id":1,"name":"Op 1","sticky_note":5})") << false << "";
        // Valid JSON, but a bare string where an object is needed.
        QTest::newRow("not an object") << QByteArray(R"("Op 1")") << false << "";
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"id":1,"name":"Op 1","floor":2})") << true << "status=Available";
    }

    // A WireError leaves r empty, and the first comparison then sets that against the row's reads
    // flag. QCOMPARE returns from the slot on a mismatch, so the checks after it reach into r only
    // if a room was read, provided failing rows keep expect empty.
    void roomReading() {
        QFETCH(QByteArray, room);
        QFETCH(bool, reads);
        QFETCH(QString, expect);
        std::optional<Room> r;
        try {
            r = Room::fromJson(Json::parse(room.toStdString()));
        } catch (const WireError &) {
        }
        QCOMPARE(r.has_value(), reads);
        for (const QString &check : expect.split(u';', Qt::SkipEmptyParts)) {
            // The value is everything after the first "=", so "note=" gives an empty text and
            // checks that the note is empty.
            const QString field = check.section(u'=', 0, 0), value = check.section(u'=', 1);
            // Colours are compared as eight hex digits with alpha first: name() gives "#ff2e7d32"
            // and mid(1) drops the "#". For since, only whether a time was read is compared, not
            // which one. An unknown field name fails the row, so a slip in the table cannot pass
            // unnoticed.
            if (field == u"status")
                QCOMPARE(r->statusLabel(), value);
            else if (field == u"card")
                QCOMPARE(r->cardColor(AppTheme::info()).name(QColor::HexArgb).mid(1), value);
            else if (field == u"statusColor")
                QCOMPARE(r->statusColor(AppTheme::info()).name(QColor::HexArgb).mid(1), value);
            else if (field == u"note")
                QCOMPARE(r->stickyNote, value);
            else if (field == u"since")
                QCOMPARE(r->statusSince.has_value(), value != u"none");
            else if (field == u"colorText")
                QCOMPARE(r->color, value);
            else
                QFAIL(qPrintable(field));
        }
    }

    void oneBadRoomLosesTheList() {
        QCOMPARE(Room::listFromJson(json(R"([{"id":1,"name":"Op 1"},{"id":2,"name":"Op 2"}])")).size(), 2);
        // The second room has no name. The good first room is not returned on its own; the whole
        // list throws.
        QVERIFY_THROWS_EXCEPTION(WireError, Room::listFromJson(json(R"([{"id":1,"name":"Op 1"},{"id":2}])")));
        // A single room object is not taken as a list of one.
        QVERIFY_THROWS_EXCEPTION(WireError, Room::listFromJson(json(R"({"id":1,"name":"Op 1"})")));
    }

    void statusTable() {
        // The 0 for available is never compared: that status has no colour of its own and shows
        // the room's.
        const QList<std::tuple<RoomStatus, QString, QString, QRgb>> table{
            {RoomStatus::available, "available", "Available", 0},
            {RoomStatus::patientWaiting, "patient_waiting", "Patient Waiting", 0xFFFFB300},
            {RoomStatus::patientSeated, "patient_seated", "Patient Seated", 0xFF1565C0},
            {RoomStatus::readyForDoctor, "ready_for_doctor", "Ready for Doctor", 0xFFE65100},
            {RoomStatus::doctorExam, "doctor_exam", "Doctor Exam", 0xFFC62828},
            {RoomStatus::checkout, "checkout", "Checkout", 0xFF7B1FA2}};
        // A status added to RoomStatuses::all without a row here fails at this point, which also
        // keeps all[i] within range in the loop.
        QCOMPARE(qsizetype(RoomStatuses::all.size()), table.size());
        // This room colour differs from every status colour in the table, so the available case
        // can only match if the room's own colour was used.
        Room room = Room::fromJson(json("{\"id\":1,\"name\":\"Op 1\",\"color\":\"#00897B\"}"));
        for (qsizetype i = 0; i < table.size(); ++i) {
            const auto &[status, wire, label, color] = table[i];
            QCOMPARE(RoomStatuses::all[i], status); // listing order
            QCOMPARE(RoomStatuses::wireText(status), wire);
            QCOMPARE(RoomStatuses::fromString(wire), status);
            QCOMPARE(RoomStatuses::label(status), label);
            room.status = status;
            QCOMPARE(room.statusColor(AppTheme::info()).rgba(),
                     status == RoomStatus::available ? 0xFF00897Bu : color);
        }
        // The text is not trimmed: with its leading space it is unknown and gives available, not
        // checkout.
        QCOMPARE(RoomStatuses::fromString(QStringLiteral(" checkout")), RoomStatus::available);
    }

    void copyWithKeepsWhatIsNotGiven() {
        const Room room = Room::fromJson(
            json(R"({"id":4,"name":"Op 4","status":"doctor_exam","status_since":"2025-03-03T14:05:09Z"})"));
        // Only the note is passed, so status, time, id and name must come over from the original.
        const Room noted = room.copyWith(QStringLiteral("Needs X-ray"));
        QCOMPARE(noted.stickyNote, QStringLiteral("Needs X-ray"));
        QCOMPARE(noted.status, RoomStatus::doctorExam);
        QCOMPARE(noted.statusSince, room.statusSince);
        QCOMPARE(noted.id, room.id);
        QCOMPARE(noted.name, room.name);
        const QDateTime later = QDateTime::currentDateTime();
        // An empty note is taken as given and clears "Needs X-ray"; it does not mean that the old
        // note should stay.
        const Room moved = noted.copyWith(QString(), RoomStatus::checkout, later);
        QCOMPARE(moved.status, RoomStatus::checkout);
        QCOMPARE(moved.statusSince, std::optional<QDateTime>(later));
        QCOMPARE(moved.stickyNote, QString());
    }

    void lookupByExactName() {
        const QList<Room> rooms = Room::listFromJson(json(R"([{"id":1,"name":"Op 1"},{"id":2,"name":"Lab"},
                                                              {"id":3,"name":"Lab"}])"));
        QCOMPARE(roomByName(rooms, QStringLiteral("Lab")).id, 2); // the first one
        // A failed lookup gives the noRoom object, not an error. Neither a difference in case nor
        // a trailing space is forgiven.
        QVERIFY(roomByName(rooms, QStringLiteral("lab")).isNoRoom());
        QVERIFY(roomByName(rooms, QStringLiteral("Op 1 ")).isNoRoom());
        const Room &none = Room::noRoom();
        // The id of -1 and the empty texts are what callers get from a failed lookup.
        QCOMPARE(none.id, -1);
        QVERIFY(none.name.isEmpty() && none.color.isEmpty() && none.stickyNote.isEmpty());
        QCOMPARE(none.status, RoomStatus::available);
    }

    void alertTypes_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("reads");
        QTest::newRow("plain") << QByteArray("{\"id\":1,\"label\":\"Doctor Needed\",\"color\":\"#C62828\"}")
                               << true;
        QTest::newRow("icon text")
            << QByteArray("{\"id\":1,\"label\":\"Doctor\",\"color\":\"#C62828\",\"icon\":\"medical\"}")
            << true;
        // The icon may be missing, null or text; the next row shows that another type is refused.
        QTest::newRow("icon null")
            << QByteArray("{\"id\":1,\"label\":\"Doctor\",\"color\":\"#C62828\",\"icon\":null}") << true;
        QTest::newRow("icon number")
            << QByteArray("{\"id\":1,\"label\":\"Doctor\",\"color\":\"#C62828\",\"icon\":3}") << false;
        // Stricter than a room, where "blue" still reads: an alert type needs a hex colour, so a
        // name, a missing key and null all fail.
        QTest::newRow("colour not hex") << QByteArray(R"({"id":1,"label":"Doctor","color":"red"})") << false;
        QTest::newRow("colour missing") << QByteArray(R"({"id":1,"label":"Doctor"})") << false;
        QTest::newRow("colour null") << QByteArray(R"({"id":1,"label":"Doctor","color":null})") << false;
        QTest::newRow("label number") << QByteArray("{\"id\":1,\"label\":5,\"color\":\"#C62828\"}") << false;
        QTest::newRow("id text") << QByteArray("{\"id\":\"1\",\"label\":\"Doctor\",\"color\":\"#C62828\"}")
                                 << false;
    }

    void alertTypes() {
        QFETCH(QByteArray, type);
        QFETCH(bool, reads);
        bool ok = true;
        try {
            // The rows that should read all use #C62828, so one colour comparison serves them all.
            // A WireError skips it and clears ok.
            const AlertType t = AlertType::fromJson(Json::parse(type.toStdString()));
            QCOMPARE(t.color.rgba(), 0xFFC62828u);
        } catch (const WireError &) {
            ok = false;
        }
        QCOMPARE(ok, reads);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
MENDORA_TEST_MAIN(DomainReadersTest)
#include "DomainReadersTest.moc"
