#include "history/PageHistory.h"

#include "FakeHttpServer.h"
#include "HistoryFixtures.h"
#include "TestEnv.h"
#include "history/HistoryController.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// A fixed moment later than all times in the mixed answer, so an entry dated "now" sorts to the
// front.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0));

Json json(const char *text) {
    return Json::parse(text);
}
} // namespace

/// The history's reading of the server's answer, its times, colours and search, and its loads.
class PageHistoryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The rows sit at the edges of the 12-hour clock: hour 0 and hour 12 are both written as 12,
    // hour 23 as 11, and neither hours nor days get a leading zero.
    void timesAreShownLikeMar5At907Am_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("morning") << QDateTime(QDate(2026, 3, 5), QTime(9, 7)) << "Mar 5 9:07 AM";
        QTest::newRow("last minute of the year")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59)) << "Dec 31 11:59 PM";
        QTest::newRow("midnight is 12 AM") << QDateTime(QDate(2026, 1, 9), QTime(0, 0)) << "Jan 9 12:00 AM";
        QTest::newRow("noon is 12 PM") << QDateTime(QDate(2026, 7, 20), QTime(12, 5)) << "Jul 20 12:05 PM";
    }
    void timesAreShownLikeMar5At907Am() {
        QFETCH(QDateTime, time);
        QFETCH(QString, shown);
        QCOMPARE(PageHistory::formatPageTime(time), shown);
    }

    // Three outcomes: a "#" gives full opacity, six bare digits leave the alpha byte at zero, and
    // anything unreadable falls back to an opaque blue.
    void colourRule_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QRgb>("argb");
        QTest::newRow("hash and six digits: opaque") << "#C62828" << QRgb(0xFFC62828);
        // No alpha is added for bare digits: the value is 0x00C62828, the same red as above but
        // invisible.
        QTest::newRow("six digits alone: transparent") << "C62828" << QRgb(0x00C62828);
        QTest::newRow("not hexadecimal: blue") << "crimson" << QRgb(0xFF1565C0);
        QTest::newRow("empty: blue") << "" << QRgb(0xFF1565C0);
    }
    void colourRule() {
        QFETCH(QString, hex);
        QFETCH(QRgb, argb);
        PageEntry entry;
        entry.colorHex = hex;
        // Compared as a full ARGB value, because a comparison of red, green and blue alone would
        // miss the difference in alpha.
        QCOMPARE(entry.color().rgba(), argb);
    }

    void answersAreReadWithTheirFallbackKeys() {
        const QList<PageEntry> pages = PageHistory::readPages(Json::parse(kMixedAnswer), kNow);
        QCOMPARE(pages.size(), 4);
        // Newest first: the entry without any time is dated at the moment of reading.
        QCOMPARE(pages[0].createdAt, kNow);
        // The entry {} is kept with empty texts and not dropped, so four objects give four
        // entries.
        QCOMPARE(pages[0].room, QString());
        QCOMPARE(pages[0].type, QString());
        // The default colour is put into the entry while reading, with its "#", so it comes out
        // opaque.
        QCOMPARE(pages[0].colorHex, QStringLiteral("#1565C0"));
        QVERIFY(!pages[0].acknowledged);
        // This entry has none of the main keys: room, type, colour and time all come from
        // "room_name", "button_label", "color_hex" and "ts".
        QCOMPARE(pages[1].room, QStringLiteral("Op 2"));
        QCOMPARE(pages[1].type, QStringLiteral("Hygiene Stop"));
        QCOMPARE(pages[1].colorHex, QStringLiteral("#2E7D32"));
        QCOMPARE(pages[1].createdAt, QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        QCOMPARE(pages[2].room, QStringLiteral("Op 1"));
        QVERIFY(pages[2].acknowledged);
        QCOMPARE(pages[3].room, QStringLiteral("Lab"));                           // "room" null: "room_name"
        QCOMPARE(pages[3].createdAt, QDateTime(QDate(2026, 3, 4), QTime(16, 0))); // "created_at" null: "ts"

        // A bare list is read the same; an unreadable time reads as now.
        const QList<PageEntry> list =
            PageHistory::readPages(json(R"([{"room": "X", "created_at": "soon"}])"), kNow);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].createdAt, kNow);
    }

    // A page the room's newer page took the place of: read from "replaced" and "replaced_at", shown
    // and said as replaced, never as cleared. A page without the keys (an earlier server) is as before.
    void replacedPages_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("spoken");
        // A page raised at 9:00 with these members besides.
        const auto page = [](const char *members) {
            return QByteArray(R"({"created_at": "2026-03-05T09:00:00", "type": "Doctor Needed")") +
                   (*members ? ", " : "") + members + "}";
        };
        const QString said = QStringLiteral("Doctor Needed  |  Mar 5 9:00 AM");
        QTest::newRow("replaced with its time")
            << page(R"("replaced": true, "replaced_at": "2026-03-05T09:12:00")") << true
            << "Replaced after 12:00" << said + ", Replaced after 12:00";
        QTest::newRow("answered, then replaced")
            << page(R"("replaced": true, "replaced_at": "2026-03-05T09:00:40", "first_response_seconds": 30)")
            << true << "On my way after 0:30 · replaced after 0:40"
            << said + ", On my way after 0:30 · replaced after 0:40";
        QTest::newRow("replaced, time unreadable")
            << page(R"("replaced": true, "replaced_at": "later")") << true << "" << said + ", replaced";
        QTest::newRow("replaced, no time")
            << page(R"("replaced": true, "replaced_at": null)") << true << "" << said + ", replaced";
        QTest::newRow("replaced and oddly cleared too")
            << page(R"("replaced": true, "acknowledged": true, "response_seconds": 90)") << true << ""
            << said + ", replaced";
        QTest::newRow("not replaced")
            << page(R"("replaced": false, "replaced_at": null, "acknowledged": true, "response_seconds": 90)")
            << false << "Cleared after 1:30" << said + ", acknowledged, Cleared after 1:30";
        QTest::newRow("an earlier server's page")
            << page(R"("acknowledged": true, "response_seconds": 90)") << false << "Cleared after 1:30"
            << said + ", acknowledged, Cleared after 1:30";
        QTest::newRow("replaced null") << page(R"("replaced": null)") << false << "" << said;
        QTest::newRow("nothing said") << page("") << false << "" << said;
    }
    void replacedPages() {
        QFETCH(QByteArray, page);
        QFETCH(bool, replaced);
        QFETCH(QString, times);
        QFETCH(QString, spoken);
        const QList<PageEntry> pages =
            PageHistory::readPages(Json::parse(("[" + page + "]").constData()), kNow);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0].replaced, replaced);
        QCOMPARE(pages[0].timesLine(), times);
        PageHistoryModel model;
        model.setEntries(pages);
        const QModelIndex index = model.index(0, 0);
        QCOMPARE(index.data(PageHistoryModel::ReplacedRole).toBool(), replaced);
        QCOMPARE(index.data(PageHistoryModel::TimesRole).toString(), times);
        QCOMPARE(index.data(PageHistoryModel::SpokenRole).toString(), spoken);
        if (replaced) // a replaced page wears its own badge, never the ACK one
            QVERIFY(!index.data(PageHistoryModel::AcknowledgedRole).toBool());
    }

    // An object without "pages" counts as empty, just like a null or an empty list; it is not an
    // error.
    void emptyAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("pages null") << QByteArray(R"({"pages": null})");
        QTest::newRow("no pages member") << QByteArray(R"({"total": 0})");
    }
    void emptyAnswers() {
        QFETCH(QByteArray, answer);
        QVERIFY(PageHistory::readPages(Json::parse(answer.constData()), kNow).isEmpty());
    }

    void aMemberOfTheWrongTypeFailsTheWholeAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("room a number") << QByteArray(R"([{"room": "Op 1"}, {"room": 5}])");
        QTest::newRow("fallback room a number") << QByteArray(R"([{"room_name": 5}])");
        QTest::newRow("acknowledged a text") << QByteArray(R"([{"acknowledged": "yes"}])");
        QTest::newRow("time a number") << QByteArray(R"([{"created_at": 1741165620}])");
        QTest::newRow("colour a number") << QByteArray(R"([{"color": 255}])");
        QTest::newRow("seconds a text") << QByteArray(R"([{"first_response_seconds": "12"}])");
        QTest::newRow("replaced a text") << QByteArray(R"([{"replaced": "yes"}])");
        QTest::newRow("replaced a number") << QByteArray(R"([{"replaced": 1}])");
        QTest::newRow("replaced_at a number")
            << QByteArray(R"([{"replaced": true, "replaced_at": 1741165620}])");
        QTest::newRow("pages a text") << QByteArray(R"({"pages": "none"})");
        QTest::newRow("a page that is a list") << QByteArray(R"([["Op 1"]])");
        QTest::newRow("a number") << QByteArray("42");
    }
    void aMemberOfTheWrongTypeFailsTheWholeAnswer() {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(WireError, PageHistory::readPages(Json::parse(answer.constData()), kNow));
    }

    void searchByRoomOrTypeIgnoringCase_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rooms");
        QTest::newRow("empty: all") << "" << QStringList{"Op 2", "Lab", "Front Desk"};
        QTest::newRow("op: a room and a type") << "op" << QStringList{"Op 2", "Lab"};
        QTest::newRow("OP: the same") << "OP" << QStringList{"Op 2", "Lab"};
        // The query is not trimmed or split into words: "e s" is found across the gap in "Hygiene
        // Stop", whereas "es" is found in "Desk" but not there.
        QTest::newRow("spaces count") << "e s" << QStringList{"Lab"};
        QTest::newRow("without the space") << "es" << QStringList{"Front Desk"};
        QTest::newRow("nothing") << "xray" << QStringList{};
    }
    void searchByRoomOrTypeIgnoringCase() {
        QFETCH(QString, query);
        QFETCH(QStringList, rooms);
        QList<PageEntry> pages;
        for (const auto &[room, type] : {std::pair{"Op 2", "Doctor Needed"}, std::pair{"Lab", "Hygiene Stop"},
                                         std::pair{"Front Desk", "Patient Ready"}}) {
            PageEntry entry;
            entry.room = QString::fromUtf8(room);
            entry.type = QString::fromUtf8(type);
            pages << entry;
        }
        QStringList found;
        for (const PageEntry &p : PageHistory::filter(pages, query))
            found << p.room;
        // The order is compared too: filtering keeps the entries in the order they were given.
        QCOMPARE(found, rooms);
    }

    void loadsKeepTheLastGoodListAndShowItWhole() {
        FakeHttpServer server;
        server.route("GET /pages", 200,
                     R"([{"room": "Op 1", "type": "Doctor Needed", "created_at": "2026-03-05T09:07:00"},
                         {"room": "Lab", "type": "Hygiene Stop", "created_at": "2026-03-05T08:00:00", "acknowledged": true}])");
        HistoryController history;
        TimeContext time;
        history.setTimeContext(&time);
        history.setServerUrl(server.baseUrl());
        // Watches the model through all the loads and filters below and reports a test failure if
        // its row signals and its contents disagree.
        QAbstractItemModelTester tester(history.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&history, &HistoryController::fetchFinished);
        QVERIFY(history.loading()); // the spinner shows from the start
        history.fetch();
        QVERIFY(finished.wait());
        QVERIFY(!history.loading());
        // The query asks for at most 500 entries, which bounds the size of the list.
        QCOMPARE(server.requestLines().last(), QByteArray("GET /pages?limit=500 HTTP/1.1"));
        QCOMPARE(history.count(), 2);
        const QModelIndex first = history.model()->index(0, 0);
        QCOMPARE(first.data(PageHistoryModel::RoomRole).toString(), QStringLiteral("Op 1"));
        QCOMPARE(first.data(PageHistoryModel::SubtitleRole).toString(),
                 QStringLiteral("Doctor Needed  |  Mar 5 9:07 AM"));
        QVERIFY(history.model()->index(1, 0).data(PageHistoryModel::AcknowledgedRole).toBool());

        // Filters the list already loaded; no request is needed, so the result is there at once.
        history.applyFilter(QStringLiteral("zz"));
        QCOMPARE(history.count(), 0);
        QCOMPARE(history.emptyText(), QStringLiteral("No results for \"zz\""));

        // A reload shows the whole list although the search still holds text.
        history.fetch();
        QVERIFY(finished.wait());
        QCOMPARE(history.count(), 2);
        // The query survives the reload, so the field and the controller still agree on the text
        // although the list is shown whole.
        QCOMPARE(history.query(), QStringLiteral("zz"));

        // Refusals and unreadable answers leave the list as it was, silently.
        for (const auto &[status, body] :
             {std::pair{503, QByteArray("[]")}, std::pair{200, QByteArray("[{\"room\": 1}]")},
              std::pair{200, QByteArray("<html>")}}) {
            // The body of the 503 is a valid empty list: had the status been ignored, the count
            // would fall to 0. The other two have a good status but fail at reading and at
            // parsing.
            server.route("GET /pages", status, body);
            history.fetch();
            QVERIFY(finished.wait());
            // The loading state must end on failure too, or the spinner would stay.
            QVERIFY(!history.loading());
            QCOMPARE(history.count(), 2);
        }
    }

    void aFirstLoadThatFailsSaysNoPagesYet() {
        HistoryController history;
        TimeContext time;
        history.setTimeContext(&time);
        history.setServerUrl(QStringLiteral("http://127.0.0.1:9"));
        QSignalSpy finished(&history, &HistoryController::fetchFinished);
        history.fetch();
        // Waits longer than the default five seconds, since a failing connection may take its
        // time.
        QVERIFY(finished.wait(15000));
        // With no earlier list to keep and no search, a failure looks the same as an empty
        // history.
        QCOMPARE(history.emptyText(), QStringLiteral("No pages yet"));
    }

    void aLoadFinishingAfterTheScreenClosedChangesNothing() {
        FakeHttpServer server;
        server.route("GET /pages", 200, R"([{"room": "Op 1"}])");
        HistoryController history;
        TimeContext time;
        history.setTimeContext(&time);
        history.setServerUrl(server.baseUrl());
        QSignalSpy changed(&history, &HistoryController::changed);
        QSignalSpy finished(&history, &HistoryController::fetchFinished);
        history.fetch();
        // Closed while the request is still under way; the answer can arrive only once the event
        // loop runs in the wait below.
        history.close();
        // Drops the signals sent by fetching and closing themselves, so that the count below
        // covers just the arrival of the answer.
        changed.clear();
        QVERIFY(finished.wait()); // the answer came and was read
        QCOMPARE(changed.size(), 0);
        // The answer held one entry, so a count of 0 shows that it was discarded.
        QCOMPARE(history.count(), 0);
    }
};

MENDORA_TEST_MAIN(PageHistoryTest)
#include "PageHistoryTest.moc"
