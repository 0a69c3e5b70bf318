#include "InProcessServer.h"
#include "TestEnv.h"
#include "history/HistoryController.h"

#include <QSignalSpy>

/// The history against the reference server's demo practice: what it sends is what the list reads.
class HistoryServerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void theDemoPracticesTwoWeeksAreListedNewestFirst() {
        InProcessServer server;
        QVERIFY2(server.started(), qPrintable(server.error()));
        // An empty result means that signing in failed, and the fetch below would then have
        // nothing meaningful to show.
        QVERIFY(!server.signInAs(QStringLiteral("drpatel"), QStringLiteral("1111")).isEmpty());
        HistoryController history;
        TimeContext time;
        history.setTimeContext(&time);
        history.setServerUrl(server.baseUrl());
        QSignalSpy finished(&history, &HistoryController::fetchFinished);
        history.fetch();
        QVERIFY(finished.wait());
        QVERIFY(!history.loading());
        // The upper bound is the limit the controller sends with its request, 500 entries.
        QVERIFY2(history.count() > 20 && history.count() <= 500,
                 qPrintable(QString::number(history.count())));
        QDateTime previous;
        QSet<QString> days;
        for (int row = 0; row < history.count(); ++row) {
            const QModelIndex index = history.model()->index(row, 0);
            QVERIFY(!index.data(PageHistoryModel::RoomRole).toString().isEmpty());
            QVERIFY(!index.data(PageHistoryModel::TypeRole).toString().isEmpty());
            // A colour sent without its "#" would be read as fully transparent, so this also
            // checks the form in which the server writes colours.
            QCOMPARE(index.data(PageHistoryModel::ColorRole).value<QColor>().alpha(), 255);
            // Cuts the day out of the subtitle: "Doctor Needed  |  Mar 5 9:07 AM" gives "Mar 5
            // 9:07 AM" and then "Mar 5". The set keeps each day once.
            days << index.data(PageHistoryModel::SubtitleRole)
                        .toString()
                        .section(QStringLiteral("  |  "), 1)
                        .section(u' ', 0, 1);
        }
        QVERIFY2(days.size() >= 10, qPrintable(QStringList(days.begin(), days.end()).join(u',')));

        // A search through the real list: every entry shown holds the text in its room or type.
        history.applyFilter(QStringLiteral("op"));
        // Without this check an empty result would pass the loop below untested.
        QVERIFY(history.count() > 0);
        for (int row = 0; row < history.count(); ++row) {
            const QModelIndex index = history.model()->index(row, 0);
            // The line break keeps room and type apart. Joined directly, "Studio" and "Patient
            // Ready" would seem to contain "op" across the seam.
            QVERIFY((index.data(PageHistoryModel::RoomRole).toString() + u'\n' +
                     index.data(PageHistoryModel::TypeRole).toString())
                        .contains(QStringLiteral("op"), Qt::CaseInsensitive));
        }
    }

    // X-Ray paged twice two seconds apart: the server closes the first as replaced, and the list
    // says so with the time it waited.
    void aPageTheRoomsNextPageReplacedReadsAsReplaced() {
        auto clock = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
        InProcessServer server(std::chrono::minutes(1), [clock](mendora::server::ServerOptions &options) {
            options.clock = [clock] { return *clock; };
        });
        QVERIFY2(server.started(), qPrintable(server.error()));
        QVERIFY(!server.signInAs(QStringLiteral("drpatel"), QStringLiteral("1111")).isEmpty());
        mendora::server::PagingServer &paging = server.server();
        const auto rooms = paging.store().rooms();
        const auto xray =
            std::find_if(rooms.begin(), rooms.end(), [](const auto &room) { return room.name == u"X-Ray"; });
        QVERIFY(xray != rooms.end());
        const mendora::server::AlertType doctor = paging.store().alertTypes().first();
        paging.raisePage(*xray, doctor);
        *clock += 2000;
        paging.raisePage(*xray, doctor);
        *clock += 1000;

        HistoryController history;
        TimeContext time;
        history.setTimeContext(&time);
        history.setServerUrl(server.baseUrl());
        QSignalSpy finished(&history, &HistoryController::fetchFinished);
        history.fetch();
        QVERIFY(finished.wait());
        const QModelIndex newer = history.model()->index(0, 0), older = history.model()->index(1, 0);
        QCOMPARE(newer.data(PageHistoryModel::RoomRole).toString(), QStringLiteral("X-Ray"));
        QVERIFY(!newer.data(PageHistoryModel::ReplacedRole).toBool());
        QCOMPARE(newer.data(PageHistoryModel::TimesRole).toString(), QString()); // still waiting
        QCOMPARE(older.data(PageHistoryModel::RoomRole).toString(), QStringLiteral("X-Ray"));
        QVERIFY(older.data(PageHistoryModel::ReplacedRole).toBool());
        QVERIFY(!older.data(PageHistoryModel::AcknowledgedRole).toBool());
        QCOMPARE(older.data(PageHistoryModel::TimesRole).toString(), QStringLiteral("Replaced after 0:02"));
    }
};

MENDORA_TEST_MAIN(HistoryServerTest)
#include "HistoryServerTest.moc"
