/*
 * Drives one alert log model through its life: alerts are logged on a BoardState, refresh()
 * carries them into the model's rows, and a FixedClock that the test moves by hand decides the
 * ages shown.
 */
#include "alerts/AlertLogModel.h"

#include "BoardFixtures.h"
#include "TestEnv.h"

#include <QAbstractItemModelTester>

using namespace BoardFixtures;

class AlertLogModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void alertLogGrowsAtTheTopAndIsCut() {
        BoardState board;
        FixedClock clock;
        clock.at = QDateTime::currentDateTime();
        AlertLogModel model(board, clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 3; ++i)
            board.logAlert(page(i, QStringLiteral("Op %1").arg(i), QStringLiteral("Doctor")));
        model.refresh();
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.index(0, 0).data(AlertLogModel::TitleRole).toString(),
                 QStringLiteral("Op 2 — Doctor"));

        board.logAlert(page(7, QStringLiteral("Lab"), QStringLiteral("Hygiene")));
        // Forgets the insertions of the first refresh, so the count of one below belongs to the
        // single new alert.
        inserted.clear();
        model.refresh();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0); // one row at the top
        QCOMPARE(inserted[0][2].toInt(), 0);

        for (int i = 0; i < 250; ++i)
            board.logAlert(page(100 + i, QStringLiteral("Op 1"), QStringLiteral("Doctor")));
        model.refresh();
        // By now 3 + 1 + 250 = 254 alerts have been logged but 200 rows remain; with the newest on
        // top, row 199 is page 150.
        QCOMPARE(model.count(), 200);
        QCOMPARE(model.index(199, 0).data(AlertLogModel::TitleRole).toString(),
                 QStringLiteral("Op 1 — Doctor"));

        // 349 is 100 + 249, the last page logged and so row 0.
        board.setAcknowledged(349, true);
        // 61 minutes reads as one whole hour.
        clock.at = clock.at.addSecs(61 * 60);
        model.refresh();
        model.refreshAges();
        QVERIFY(model.index(0, 0).data(AlertLogModel::AcknowledgedRole).toBool());
        QVERIFY(
            model.index(0, 0).data(AlertLogModel::TimestampRole).toString().endsWith(QStringLiteral("  ✓")));
        QCOMPARE(model.index(0, 0).data(AlertLogModel::AgeRole).toString(), QStringLiteral("1h ago"));
    }
};

MENDORA_TEST_MAIN(AlertLogModelTest)
#include "AlertLogModelTest.moc"
