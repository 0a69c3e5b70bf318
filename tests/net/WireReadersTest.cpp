/*
 * Pins down how values from the server are read from JSON and text. Two families are compared:
 * lenient readers that fall back to a default when a value doesn't fit, and the Strict ones that
 * throw WireError with a message naming the key. Colours and date-times have their own parsers,
 * which give an empty optional for text they can't read. The date-time parser is also run against
 * Qt's in several time zones, which changes the TZ setting of the whole process for the length of
 * that test.
 */
#include "TestEnv.h"
// JSON texts holding a "#" are plain string literals: moc misreads raw strings that contain one.
#include "net/WireReaders.h"

#include <ctime>

using namespace Wire;

class WireReadersTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The rows fit one rule: the first # is replaced by FF, the result is read as one hexadecimal
    // number, and its low 32 bits are the ARGB value. "#1565C0" becomes FF1565C0, which is opaque.
    void colorRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("#RRGGBB is opaque") << "#1565C0" << true << 0xFF1565C0u;
        QTest::newRow("lower-case digits") << "#ff5252" << true << 0xFFFF5252u;
        // With the FF in front this is FF801565C0. The low 32 bits drop the FF again and leave
        // 801565C0, so the given alpha survives.
        QTest::newRow("#AARRGGBB keeps its alpha") << "#801565C0" << true << 0x801565C0u;
        // Nothing is put in front here, so the top byte stays 00 and the colour is fully
        // transparent, though it still counts as read.
        QTest::newRow("no # is transparent") << "1565C0" << true << 0x001565C0u;
        QTest::newRow("# only replaced once") << "#15#5C0" << false << 0u;
        QTest::newRow("not hex") << "#GG65C0" << false << 0u;
        QTest::newRow("a colour name") << "blue" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
        // Becomes just FF, which is a valid number: blue at its highest with alpha 0. The bare #
        // is therefore read and not refused.
        QTest::newRow("just #") << "#" << true << 0x000000FFu;
        QTest::newRow("blank inside") << "#15 5C0" << false << 0u;
        // 16 digits and the added FF make 18, more than the 16 that fit into 64 bits, so the
        // number can't be read at all.
        QTest::newRow("too long for 64 bits") << "#0123456789ABCDEF" << false << 0u;
    }
    void colorRule() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(quint32, argb);
        const auto color = colorFromWire(text);
        // Compared first, because a failed comparison leaves the test and so keeps the next step
        // from looking into an empty optional.
        QCOMPARE(color.has_value(), reads);
        if (reads)
            QCOMPARE(color->rgba(), argb);
    }

    // readInteger() never throws for these inputs. It gives -1 for whatever it can't read, so a
    // real -1 from the server looks the same as a failed read.
    void mInt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray(R"({"v":42})") << qint64(42);
        QTest::newRow("negative integer") << QByteArray(R"({"v":-7})") << qint64(-7);
        QTest::newRow("integer text") << QByteArray(R"({"v":"42"})") << qint64(42);
        // A JSON fraction is cut towards zero, 42.9 to 42 and -42.9 to -42. A fraction inside a
        // text is not: "42.5" further down gives -1, because a text must be a whole integer.
        QTest::newRow("fraction truncates") << QByteArray(R"({"v":42.9})") << qint64(42);
        QTest::newRow("negative fraction towards zero") << QByteArray(R"({"v":-42.9})") << qint64(-42);
        // A boolean is not taken as 1 or 0.
        QTest::newRow("true") << QByteArray(R"({"v":true})") << qint64(-1);
        QTest::newRow("other text") << QByteArray(R"({"v":"x"})") << qint64(-1);
        QTest::newRow("fraction text") << QByteArray(R"({"v":"42.5"})") << qint64(-1);
        QTest::newRow("null") << QByteArray(R"({"v":null})") << qint64(-1);
        QTest::newRow("absent") << QByteArray(R"({})") << qint64(-1);
        QTest::newRow("list") << QByteArray(R"({"v":[1]})") << qint64(-1);
        // Even a body that is no object gives the default, so callers need not check the kind of
        // value first.
        QTest::newRow("not an object") << QByteArray(R"([42])") << qint64(-1);
    }
    void mInt() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(readInteger(Json::parse(json.toStdString()), "v"), expected);
    }

    void mStr() {
        const Json map = Json::parse(R"({"text":"Op 1","num":5,"nul":null,"utf":"Zahnärztin"})");
        QCOMPARE(readText(map, "text"), QStringLiteral("Op 1"));
        // A number is not turned into "5". It gets the fallback, which is an empty string unless
        // the caller passes one, and so do null and a missing key.
        QCOMPARE(readText(map, "num"), QString());
        QCOMPARE(readText(map, "num", QStringLiteral("fallback")), QStringLiteral("fallback"));
        QCOMPARE(readText(map, "nul", QStringLiteral("f")), QStringLiteral("f"));
        QCOMPARE(readText(map, "missing"), QString());
        // JSON carries UTF-8, so the ä is two bytes in the input and must become one character in
        // the result.
        QCOMPARE(readText(map, "utf"), QStringLiteral("Zahnärztin"));
    }

    // Alert red, 0xFFFF5252, stands in for a colour that is absent, not a text or not readable, so
    // callers of readColor() get a visible colour in these cases.
    void mColor_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("hex colour") << QByteArray("{\"color\":\"#2E7D32\"}") << 0xFF2E7D32u;
        QTest::newRow("empty text is alert red") << QByteArray(R"({"color":""})") << 0xFFFF5252u;
        QTest::newRow("not hex after #") << QByteArray("{\"color\":\"#zzzzzz\"}") << 0xFFFF5252u;
        QTest::newRow("absent") << QByteArray(R"({})") << 0xFFFF5252u;
        QTest::newRow("not a text") << QByteArray(R"({"color":123})") << 0xFFFF5252u;
    }
    void mColor() {
        QFETCH(QByteArray, json);
        QFETCH(quint32, argb);
        QCOMPARE(readColor(Json::parse(json.toStdString())).rgba(), argb);
    }

    void strictIntegersRefuseFractions_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("integer") << QByteArray(R"({"id":42})") << true;
        // Refused although its value is whole: the strict reader goes by how the number is
        // written. readInteger() above would accept a fraction and cut it.
        QTest::newRow("42.0") << QByteArray(R"({"id":42.0})") << false;
        QTest::newRow("42.5") << QByteArray(R"({"id":42.5})") << false;
        QTest::newRow("text") << QByteArray(R"({"id":"42"})") << false;
        QTest::newRow("too big") << QByteArray(R"({"id":18446744073709551615})") << false;
    }
    void strictIntegersRefuseFractions() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool ok = true;
        // The comparison with 42 runs only if the reader returns. A wrong value ends the test
        // there, while a WireError clears ok, so the last check tells reading from refusing.
        try {
            QCOMPARE(Strict::requiredInt(Json::parse(json.toStdString()), "id"), 42);
        } catch (const WireError &) {
            ok = false;
        }
        QCOMPARE(ok, reads);
    }

    // A record's value of the wrong kind is dropped with the key and what it must be.
    void strictReadersSayWhatIsWrong_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("integer, absent")
            << "requiredInt" << QByteArray(R"({})") << "\"v\" must be an integer";
        QTest::newRow("integer, null")
            << "requiredInt" << QByteArray(R"({"v":null})") << "\"v\" must be an integer";
        // The message adds "or null" where null would have been accepted. An integer beyond the
        // range has its own wording, which leaves null out even for an optional value.
        QTest::newRow("integer or null, a text")
            << "optionalInt" << QByteArray(R"({"v":"1"})") << "\"v\" must be an integer or null";
        QTest::newRow("integer, beyond 64 bits")
            << "optionalInt" << QByteArray(R"({"v":18446744073709551615})")
            << "\"v\" must be an integer in range";
        QTest::newRow("text, a list")
            << "requiredText" << QByteArray(R"({"v":[]})") << "\"v\" must be a text";
        QTest::newRow("text or null, a number")
            << "optionalText" << QByteArray(R"({"v":1})") << "\"v\" must be a text or null";
        QTest::newRow("boolean, 0") << "optionalBool" << QByteArray(R"({"v":0})")
                                    << "\"v\" must be true, false or null";
        // An empty expected text means that nothing was thrown, since said is then never assigned.
        QTest::newRow("all well") << "optionalBool" << QByteArray(R"({"v":true})") << "";
    }
    void strictReadersSayWhatIsWrong() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const Json record = Json::parse(json.toStdString());
        QString said;
        try {
            // Only the message matters here, so the values are discarded. A name that matches none
            // of the four comparisons is run as optionalBool.
            if (reader == u"requiredInt")
                (void)Strict::requiredInt(record, "v");
            else if (reader == u"optionalInt")
                (void)Strict::optionalInt(record, "v");
            else if (reader == u"requiredText")
                (void)Strict::requiredText(record, "v");
            else if (reader == u"optionalText")
                (void)Strict::optionalText(record, "v");
            else
                (void)Strict::optionalBool(record, "v");
        } catch (const WireError &e) {
            said = QString::fromStdString(e.what());
        }
        QCOMPARE(said, error);
    }

    // Rows with an expected UTC text are checked as a moment, the one without it by its wall time,
    // because what moment a text without an offset means depends on the zone of the machine.
    void dateTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("utc"); // expected instant in UTC, for texts with an offset
        QTest::newRow("utc") << "2025-03-03T14:05:09Z" << true << "2025-03-03T14:05:09Z";
        // Two hours ahead of UTC, so 14:05:09 there is 12:05:09 in UTC. A parser that ignored the
        // offset would fail here.
        QTest::newRow("offset") << "2025-03-03T14:05:09+02:00" << true << "2025-03-03T12:05:09Z";
        // The comparison prints whole seconds, so this row shows that six digits are accepted but
        // not what becomes of them.
        QTest::newRow("microseconds") << "2025-03-03T14:05:09.123456Z" << true << "2025-03-03T14:05:09Z";
        QTest::newRow("space separator, local") << "2025-03-03 14:05:09" << true << "";
        QTest::newRow("no time") << "yesterday" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void dateTimes() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(QString, utc);
        const auto parsed = dateTimeFromWire(text);
        QCOMPARE(parsed.has_value(), reads);
        if (!reads)
            return;
        if (!utc.isEmpty())
            QCOMPARE(parsed->toUTC().toString(Qt::ISODate), utc);
        else
            QCOMPARE(parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text);
    }

    // The quick reading of the common shapes must give what Qt's own parser and local-time
    // conversion give, in zones with daylight saving and on the days it changes.
    void dateTimesAsQtReadsThemInEveryZone() {
        // TZ belongs to the whole process, so its value is kept to be put back after the last
        // zone.
        const QByteArray savedZone = qgetenv("TZ");
        // Several samples lie on clock changes in the zones below. 2025-03-30 02:30 does not exist
        // in Berlin and 2025-10-26 02:30 comes twice. 2025-03-09 and 2025-11-02 do the same for
        // New York, 2025-10-05 and 2025-04-06 for Lord Howe, which shifts by only half an hour.
        // The others try offset spellings, fraction lengths, a leap day, a day that doesn't exist
        // and broken separators.
        const QStringList texts{
            "2025-03-03T14:05:09Z",          "2025-03-03T14:05:09.5+05:30", "2025-03-03T14:05",
            "2025-03-03 14:05:09.123",       "2025-03-03T14:05:09-0330",    "2025-03-03T14:05:09+02",
            "2025-03-03T23:59:59.999-12:00", "2024-02-29 12:00:00",         "2025-03-30T00:59:59Z",
            "2025-03-30T01:00:00Z",          "2025-03-30 02:30:00",         "2025-10-26 02:30:00",
            "2025-03-09 02:30:00",           "2025-11-02 01:30:00",         "2025-04-06 01:45:00",
            "2025-10-05T02:15:00",           "1969-12-31T23:59:59Z",        "2025-02-29 12:00:00",
            "2025-03-03T24:00:00",           "2025-03-03T14:05:60Z",        "2025-03-03T14:05:09,25Z",
            "2025-03-03T14:05:09.1234Z",     "2025-03-03T14:05:09+2:00",    "2025-03-03X14:05:09",
            " 2025-03-03 14:05:09",          "2025-03-03T14:05:09ZZ",       "2025-3-03T14:05:09"};
        for (const char *zone :
             {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata"}) {
            // The order matters. TZ has to be set before tzset() makes the C library read it, and
            // forgetLocalOffsets() comes last so that the parser starts afresh in the new zone.
            qputenv("TZ", zone);
            tzset();
            forgetLocalOffsets();
            for (const QString &text : texts) {
                // Qt gets a tidied copy, without outer blanks and with T between date and time,
                // while our parser gets the text as it came. So " 2025-03-03 14:05:09" must be
                // accepted as it stands. The length is checked first because "at(10)" needs at
                // least 11 characters.
                QString iso = text.trimmed();
                if (iso.size() > 10 && iso.at(10) == u' ')
                    iso[10] = u'T';
                const QDateTime qt = QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
                const auto ours = dateTimeFromWire(text);
                const QByteArray where =
                    QByteArray(zone) + " " + text.toUtf8() + " read as " +
                    (ours ? ours->toString(Qt::ISODateWithMs).toUtf8() : QByteArray("nothing")) +
                    ", by Qt as " + qt.toString(Qt::ISODateWithMs).toUtf8();
                // Works both ways: what Qt refuses must be refused here too, not just the valid
                // texts accepted.
                QVERIFY2(ours.has_value() == qt.isValid(), where.constData());
                if (!ours)
                    continue;
                // A local time given twice by a change back from daylight saving may be either
                // moment (the C library's own pick depends on its earlier calls); the wall time is one.
                const bool zoned =
                    text.endsWith(u'Z') || text.lastIndexOf(u'+') > 10 || text.lastIndexOf(u'-') > 10;
                // The dashes of the date stand at positions 4 and 7, so a plus or minus after
                // position 10 belongs to an offset. With an offset or Z the moment is fixed and
                // must agree to the millisecond.
                if (zoned)
                    QVERIFY2(ours->toMSecsSinceEpoch() == qt.toMSecsSinceEpoch(), where.constData());
                // Checked for zoned and local texts alike. Qt's value was converted to local time
                // above, so this also requires our result to show the wall time of the current
                // zone.
                QVERIFY2(ours->toString(u"yyyy-MM-dd HH:mm:ss.zzz") ==
                             qt.toString(u"yyyy-MM-dd HH:mm:ss.zzz"),
                         where.constData());
            }
        }
        // qgetenv() gives a null array when the variable was not set, which differs from one set
        // to nothing. An unset TZ must be removed again, since an empty one can mean a different
        // zone from the system's default.
        savedZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedZone);
        // The same steps as on entering a zone, so that the tests that follow read local times in
        // the original zone.
        tzset();
        forgetLocalOffsets();
    }

    // A parse failure is turned into the same exception type that the strict readers throw, so a
    // caller can handle a broken body and a bad value in one catch. An empty body counts as
    // broken. The last line shows that a list is accepted at the top level.
    void bodiesThatAreNotJsonAreWireErrors() {
        QVERIFY_THROWS_EXCEPTION(WireError, parseJsonBody("<html>"));
        QVERIFY_THROWS_EXCEPTION(WireError, parseJsonBody(""));
        QCOMPARE(parseJsonBody("[1,2]").size(), 2u);
    }
};

MENDORA_TEST_MAIN(WireReadersTest)
#include "WireReadersTest.moc"
