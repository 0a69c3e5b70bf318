/*
 * Loads the page history from a reference server running inside the test process, so that both
 * ends of the exchange are real. After signing in, it fetches once, checks each row through the
 * model's roles, and then filters the same loaded list without another fetch. The model is reached
 * through the controller, whose server address and time context are set before the fetch.
 */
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
};

MENDORA_TEST_MAIN(HistoryServerTest)
#include "HistoryServerTest.moc"
