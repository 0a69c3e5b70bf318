#include "domain/BoardFormat.h"

#include "BoardFixtures.h"
#include "TestEnv.h"

using namespace BoardFormat;
using namespace BoardFixtures;

class BoardFormatTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A limit belongs to the narrower band: 1401 gives six columns but 1400 five, and 801 gives
    // four but 800 three.
    void columnsFollowTheWindowWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("1401") << 1401.0 << 6 << 1.15;
        QTest::newRow("1400") << 1400.0 << 5 << 1.15;
        QTest::newRow("1100") << 1100.0 << 4 << 1.1;
        QTest::newRow("801") << 801.0 << 4 << 1.1;
        QTest::newRow("800") << 800.0 << 3 << 1.05;
        // From here down the count stays at two columns. Only the ratio still changes, from 1.0 at
        // 400.5 to 0.95 at 400, and a very narrow window such as 120 keeps both values.
        QTest::newRow("600") << 600.0 << 2 << 1.0;
        QTest::newRow("400.5") << 400.5 << 2 << 1.0;
        QTest::newRow("400") << 400.0 << 2 << 0.95;
        QTest::newRow("120") << 120.0 << 2 << 0.95;
    }

    void columnsFollowTheWindowWidth() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        QCOMPARE(gridShape(width).columns, columns);
        // QCOMPARE allows doubles a tiny relative difference, so the ratios need not match bit for
        // bit.
        QCOMPARE(gridShape(width).ratio, ratio);
    }

    // Minutes and seconds are padded to two digits and there is no hours part: 121 is 2 * 60 + 1
    // and gives "02:01", while 3600 gives "60:00" and not "1:00:00".
    void elapsedTimer_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("59") << qint64(59) << "00:59";
        QTest::newRow("120") << qint64(120) << "02:00";
        QTest::newRow("121") << qint64(121) << "02:01";
        QTest::newRow("an hour") << qint64(3600) << "60:00";
        QTest::newRow("125 minutes, not capped") << qint64(125 * 60) << "125:00";
    }

    void elapsedTimer() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatTimer(seconds), text);
    }

    // The time left is cut to whole seconds, so 59900 ms reads 59s. Minutes appear from 60 seconds
    // on, and the seconds after them take two digits: 61000 ms is "1m 01s".
    void snoozeCountdown_data() {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.9 s") << qint64(59900) << "ZZZ 59s";
        QTest::newRow("61 s") << qint64(61000) << "ZZZ 1m 01s";
        QTest::newRow("90 s") << qint64(90000) << "ZZZ 1m 30s";
        QTest::newRow("5 min") << qint64(300000) << "ZZZ 5m 00s";
        // Half a second left still counts as running and shows 0s. One millisecond past the end,
        // the figure disappears and the bare "ZZZ" remains.
        QTest::newRow("half a second") << qint64(500) << "ZZZ 0s";
        QTest::newRow("just over") << qint64(-1) << "ZZZ";
    }

    void snoozeCountdown() {
        QFETCH(qint64, leftMs);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        // Both functions take the end of the snooze and the current time, so the row's
        // milliseconds are added to a fixed "now". For the compact form, mid(4) cuts the four
        // characters "ZZZ " off the expected text: "ZZZ 1m 30s" becomes "1m 30s".
        QCOMPARE(formatCountdown(now.addMSecs(leftMs), now), text);
        // The compact tile writes the same time without the prefix; past is "ZZZ" on both.
        QCOMPARE(formatCompactCountdown(now.addMSecs(leftMs), now), text == u"ZZZ" ? text : text.mid(4));
    }

    // Cut, not rounded: 121,999 ms is 121 seconds. A card's timer therefore reads 02:01 until the
    // full 122nd second has passed.
    void elapsedSecondsAreTruncated() {
        const QDateTime since = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        QCOMPARE(elapsedSeconds(since, since.addMSecs(999)), 0);
        QCOMPARE(elapsedSeconds(since, since.addMSecs(121'999)), 121);
    }

    // The icon is found by a word within the name, whatever its case: "RECEPTION" and "Imaging 2"
    // both hit.
    void roomIcons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        // Qt Test turns a plain literal into a QString for a QString column, so these rows need no
        // conversion.
        QTest::newRow("front office") << "Front Office"
                                      << "desk";
        QTest::newRow("reception") << "RECEPTION"
                                   << "desk";
        QTest::newRow("consult") << "Consult Room"
                                 << "people_alt";
        QTest::newRow("lab") << "Lab"
                             << "biotech";
        QTest::newRow("sterilisation") << "Sterilization"
                                       << "biotech";
        QTest::newRow("x-ray") << "X-Ray"
                               << "radio";
        QTest::newRow("imaging") << "Imaging 2"
                                 << "radio";
        QTest::newRow("staff break room") << "Staff Break Room"
                                          << "coffee";
        QTest::newRow("operatory") << "Operatory 3"
                                   << "chair";
        // This name holds both "Front" and "Lab", which lead to different icons. The desk must
        // win, so the order of the checks in roomIconFor() is part of its behaviour.
        QTest::newRow("first hit wins") << "Front Lab"
                                        << "desk";
    }

    void roomIcons() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(roomIconFor(name), icon);
    }

    // Labels are matched loosely here, by a part of the text, in contrast to compactAlertIcons()
    // below, which wants the whole name.
    void alertIcons_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Dr. Needed") << "Dr. Needed"
                                    << "medical_services";
        QTest::newRow("physician") << "Physician"
                                   << "medical_services";
        // The blank is part of the match: "DA" alone falls through to the default icon, "DA
        // needed" finds the assistant's.
        QTest::newRow("DA alone") << "DA"
                                  << "campaign";
        QTest::newRow("DA with a space") << "DA needed"
                                         << "person_outline";
        QTest::newRow("assistant") << "Assistant"
                                   << "person_outline";
        QTest::newRow("hygienist") << "Hygienist"
                                   << "sanitizer";
        QTest::newRow("911") << "911"
                             << "emergency";
        QTest::newRow("payment") << "Payment"
                                 << "receipt_long";
        QTest::newRow("turnover") << "Room Turnover"
                                  << "cleaning_services";
        QTest::newRow("patient ready") << "Patient Ready"
                                       << "airline_seat_recline_normal";
        QTest::newRow("x-ray") << "X-Ray"
                               << "sensors";
        QTest::newRow("camera") << "Intraoral Camera"
                                << "camera_alt";
        QTest::newRow("n2o") << "N2O"
                             << "air";
        QTest::newRow("numb") << "Numbing"
                              << "vaccines";
        QTest::newRow("front desk") << "Front Desk"
                                    << "desk";
        // The same kind of rule as for rooms: "Doctor" is looked for before "Emergency", so a
        // label with both gets the doctor's icon.
        QTest::newRow("doctor beats emergency") << "Emergency Doctor"
                                                << "medical_services";
        // The default for a label without a match is campaign; the compact tile's default is
        // notifications_none.
        QTest::newRow("nothing matches") << "Lunch"
                                         << "campaign";
    }

    void alertIcons() {
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QCOMPARE(alertIcon(label), icon);
    }

    // The compact tile knows exact type names only: the underscore spelling, the spaced one, and
    // nothing looser ("Doctor needed" lower-cases to a hit; "Doctor  needed" and " emergency" do not).
    void compactAlertIcons_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        // The label column expects underscores turned into blanks and everything else kept, so
        // "ASSISTANT_NEEDED" reads "ASSISTANT NEEDED" and the two blanks of "Doctor  needed"
        // survive.
        QTest::addColumn<QString>("label");
        QTest::newRow("Doctor_Needed") << "Doctor_Needed"
                                       << "medical_services"
                                       << "Doctor Needed";
        QTest::newRow("Doctor needed") << "Doctor needed"
                                       << "medical_services"
                                       << "Doctor needed";
        QTest::newRow("two blanks") << "Doctor  needed"
                                    << "notifications_none"
                                    << "Doctor  needed";
        QTest::newRow("not trimmed") << " emergency"
                                     << "notifications_none"
                                     << " emergency";
        QTest::newRow("assistant") << "ASSISTANT_NEEDED"
                                   << "person_outline"
                                   << "ASSISTANT NEEDED";
        QTest::newRow("hygienist") << "Hygienist Needed"
                                   << "sanitizer"
                                   << "Hygienist Needed";
        QTest::newRow("checkout") << "Checkout"
                                  << "receipt_long"
                                  << "Checkout";
        QTest::newRow("cleaning") << "cleaning"
                                  << "cleaning_services"
                                  << "cleaning";
        QTest::newRow("patient ready") << "Patient_Ready"
                                       << "airline_seat_recline_normal"
                                       << "Patient Ready";
        QTest::newRow("camera") << "Camera"
                                << "camera_alt"
                                << "Camera";
        // An icon's own name is accepted as a type too. The label still loses its underscore,
        // although the icon is found.
        QTest::newRow("camera_alt") << "camera_alt"
                                    << "camera_alt"
                                    << "camera alt";
        QTest::newRow("x-ray") << "X-Ray"
                               << "sensors"
                               << "X-Ray";
        QTest::newRow("xray") << "XRAY"
                              << "sensors"
                              << "XRAY";
        QTest::newRow("sensors") << "sensors"
                                 << "sensors"
                                 << "sensors";
        QTest::newRow("nitrous") << "Nitrous"
                                 << "air"
                                 << "Nitrous";
        // The word "Needed" is not stripped before the lookup. "Doctor Needed" hits because that
        // full name is known, and "Nitrous Needed" misses because just "Nitrous" is.
        QTest::newRow("nitrous needed is not nitrous") << "Nitrous Needed"
                                                       << "notifications_none"
                                                       << "Nitrous Needed";
        QTest::newRow("anesthesia") << "Anesthesia"
                                    << "vaccines"
                                    << "Anesthesia";
        QTest::newRow("anything else") << "Lunch"
                                       << "notifications_none"
                                       << "Lunch";
    }
    void compactAlertIcons() {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        QCOMPARE(compactAlertIcon(type), icon);
        QCOMPARE(compactTypeLabel(type), label);
    }

    // The separator has two blanks on each side of the bar and stands between pages only, so there
    // is none at the end and an empty list gives an empty text.
    void tickerJoinsEveryPage() {
        QCOMPARE(tickerText({page(1, QStringLiteral("Op 1"), QStringLiteral("Doctor")),
                             page(2, QStringLiteral("Op 2"), QStringLiteral("Hygiene"))}),
                 QStringLiteral("Op 1: Doctor  |  Op 2: Hygiene"));
        QCOMPARE(tickerText({}), QString());
    }

    // Below an hour the age is in whole minutes, from 60 minutes on in whole hours. Both are cut
    // down: 150 minutes is "2h ago" and 30 seconds "0m ago".
    void logAges_data() {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "0m ago";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m ago";
        QTest::newRow("60 min") << qint64(60 * 60) << "1h ago";
        QTest::newRow("2.5 h") << qint64(150 * 60) << "2h ago";
        // A negative age is an entry stamped 90 seconds later than "now", as when two clocks
        // differ. It is held at zero instead of showing negative minutes.
        QTest::newRow("a little ahead of this clock") << qint64(-90) << "0m ago";
    }

    void logAges() {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        QCOMPARE(logAge(now.addSecs(-ageSeconds), now), text);
    }

    void logTimestampInLocalTime() {
        const QDateTime at(QDate(2025, 3, 3), QTime(14, 5, 9), Qt::LocalTime);
        QCOMPARE(logTimestamp(at, false), QStringLiteral("2025-03-03 14:05:09"));
        QCOMPARE(logTimestamp(at, true), QStringLiteral("2025-03-03 14:05:09  ✓"));
        QCOMPARE(logTimestamp(at.toUTC(), true), QStringLiteral("2025-03-03 14:05:09  ✓"));
        QCOMPARE(logTimestamp(at, true, true),
                 QStringLiteral("2025-03-03 14:05:09  · replaced by a newer page"));
    }

    // What a screen reader hears of a waiting page, overdue and with someone coming.
    void cardSpeech_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("responders");
        QTest::addColumn<QString>("heard");
        QTest::newRow("waiting") << 0 << ""
                                 << "Doctor Needed, waiting 02:05, note: Gloves";
        // From level 1 on, the word "overdue" is added; level 2 in the next row adds nothing
        // stronger.
        QTest::newRow("overdue") << 1 << ""
                                 << "Doctor Needed, waiting 02:05, overdue, note: Gloves";
        // The order is fixed: type, waiting time, overdue, responders, note. An empty part leaves
        // out its comma as well, as the first row shows.
        QTest::newRow("someone coming")
            << 2 << "Dr. Lee on the way · 09:31"
            << "Doctor Needed, waiting 02:05, overdue, Dr. Lee on the way · 09:31, note: Gloves";
    }
    void cardSpeech() {
        QFETCH(int, level);
        QFETCH(QString, responders);
        QFETCH(QString, heard);
        // The row's level and responders are set by name afterwards; the rest is the same for all
        // rows. The 125 seconds are 2 * 60 + 5 and are read out as 02:05.
        CardSpeech card{true,  QStringLiteral("Doctor Needed"), 125, true, {}, {},
                        false, QStringLiteral("Gloves")};
        card.escalationLevel = level;
        card.respondersLine = responders;
        QCOMPARE(cardAccessibleValue(card), heard);
    }

    void respondersAreListedFirstFirst() {
        QCOMPARE(respondersLine({}), QString());
        // The second time is 09:31 plus 90 seconds, so 09:32:30. It shows as 09:32, which means
        // the seconds are dropped and not rounded up.
        const QDateTime at(QDate(2026, 3, 2), QTime(9, 31));
        QCOMPARE(respondersLine(
                     {{4, QStringLiteral("Dr. Lee"), at}, {5, QStringLiteral("Maria"), at.addSecs(90)}}),
                 QStringLiteral("Dr. Lee on the way · 09:31, Maria on the way · 09:32"));
    }
};

MENDORA_TEST_MAIN(BoardFormatTest)
#include "BoardFormatTest.moc"
