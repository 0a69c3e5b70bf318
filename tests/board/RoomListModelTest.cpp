#include "board/RoomListModel.h"

#include "BoardFixtures.h"
#include "TestEnv.h"
#include "ui/ThemeService.h"

#include <QAbstractItemModelTester>

using namespace BoardFixtures;

namespace {
QStringList names(const QAbstractItemModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.index(i, 0).data(RoomListModel::NameRole).toString();
    return out;
}
} // namespace

class RoomListModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void statusLineAndDot_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("alerting");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("glowing");
        QTest::newRow("available, no description") << 0 << "" << false << "Available" << false;
        QTest::newRow("available, described") << 0 << "Hygiene chair" << false << "Hygiene chair" << false;
        QTest::newRow("checkout") << 5 << "Hygiene chair" << false << "Checkout" << true;
        QTest::newRow("alerting shows the type") << 0 << "" << true << "Doctor" << true;
    }

    void statusLineAndDot() {
        QFETCH(int, status);
        QFETCH(QString, description);
        QFETCH(bool, alerting);
        QFETCH(QString, line);
        QFETCH(bool, glowing);
        BoardState board;
        board.rooms = {room(1, QStringLiteral("Op 1"), RoomStatuses::all[status], description)};
        if (alerting)
            board.setActivePage(1, page(9, QStringLiteral("Op 1"), QStringLiteral("Doctor")));
        RoomListModel model(board);
        const QModelIndex i = model.index(0, 0);
        QCOMPARE(i.data(RoomListModel::StatusLineRole).toString(), line);
        QCOMPARE(i.data(RoomListModel::DotGlowingRole).toBool(), glowing);
        QCOMPARE(i.data(RoomListModel::ColorRole).value<QColor>(),
                 alerting ? QColor::fromRgba(0xFFE53935) : board.rooms[0].statusColor(AppTheme::info()));
    }

    void rowsStayWithTheirRooms() {
        BoardState board;
        board.rooms = {room(1, QStringLiteral("Op 1")), room(2, QStringLiteral("Op 2")),
                       room(3, QStringLiteral("Lab"))};
        RoomListModel model(board);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QPersistentModelIndex lab = model.index(2, 0);

        // Reordered, one gone, one new: the Lab row moves rather than being rebuilt.
        board.rooms = {room(3, QStringLiteral("Lab")), room(4, QStringLiteral("X-Ray")),
                       room(1, QStringLiteral("Op 1"))};
        model.refresh();
        QCOMPARE(names(model), QStringList({"Lab", "X-Ray", "Op 1"}));
        QVERIFY(lab.isValid());
        QCOMPARE(lab.row(), 0);

        // A repeated id shows once.
        board.rooms << room(3, QStringLiteral("Lab"));
        model.refresh();
        QCOMPARE(names(model), QStringList({"Lab", "X-Ray", "Op 1"}));

        board.rooms.clear();
        model.refresh();
        QCOMPARE(model.rowCount(), 0);
    }
};

MENDORA_TEST_MAIN(RoomListModelTest)
#include "RoomListModelTest.moc"
