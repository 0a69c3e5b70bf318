/*
 * Checks what the room list model reports for a board the test builds and then edits in place. The
 * model reads that same BoardState: after a change to rooms or pages the test calls refresh(), and
 * when only time has passed it calls tick(). Time comes from a FixedClock that the test moves by
 * hand, so waiting times are exact and no test has to sleep. Results are read through the model's
 * roles, as a view would read them.
 */
#include "board/RoomListModel.h"

#include "BoardFixtures.h"
#include "TestEnv.h"
#include "ui/ThemeService.h"

#include <QAbstractItemModelTester>

using namespace BoardFixtures;

namespace {
// Reads the names in row order, so one comparison covers both which rooms are listed and how they
// are sorted.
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
    // The rows show which text wins. A description replaces "Available", but it gives way to the
    // label of the checkout status, and an active page puts its type in place of the status. The
    // dot glows in the last two cases only.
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
        // The number from the table is an index into RoomStatuses::all: 0 gives Available and 5
        // gives Checkout.
        board.rooms = {room(1, QStringLiteral("Op 1"), RoomStatuses::all[status], description)};
        // The page is set before the model is built, so the constructor alone has to pick it up,
        // without a refresh().
        if (alerting)
            board.setActivePage(1, page(9, QStringLiteral("Op 1"), QStringLiteral("Doctor")));
        RoomListModel model(board);
        const QModelIndex i = model.index(0, 0);
        QCOMPARE(i.data(RoomListModel::StatusLineRole).toString(), line);
        QCOMPARE(i.data(RoomListModel::DotGlowingRole).toBool(), glowing);
        // An alerting room takes the colour of its page, here opaque red with alpha FF in front.
        // Otherwise it keeps the colour of its own status.
        QCOMPARE(i.data(RoomListModel::ColorRole).value<QColor>(),
                 alerting ? QColor::fromRgba(0xFFE53935) : board.rooms[0].statusColor(AppTheme::info()));
    }

    void rowsStayWithTheirRooms() {
        BoardState board;
        board.rooms = {room(1, QStringLiteral("Op 1")), room(2, QStringLiteral("Op 2")),
                       room(3, QStringLiteral("Lab"))};
        RoomListModel model(board);
        // Watches the model's signals during the changes below and reports any breach of the item
        // model rules as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A persistent index follows its row through moves but becomes invalid when the row is
        // removed or the model is reset, so it can tell a move from a rebuild.
        const QPersistentModelIndex lab = model.index(2, 0);

        // Reordered, one gone, one new: the Lab row moves rather than being rebuilt.
        board.rooms = {room(3, QStringLiteral("Lab")), room(4, QStringLiteral("X-Ray")),
                       room(1, QStringLiteral("Op 1"))};
        // From ids 1, 2, 3 to 3, 4, 1: Lab goes from row 2 to row 0, Op 2 is removed and X-Ray is
        // inserted.
        model.refresh();
        QCOMPARE(names(model), QStringList({"Lab", "X-Ray", "Op 1"}));
        QVERIFY(lab.isValid());
        QCOMPARE(lab.row(), 0);

        // A repeated id shows once.
        board.rooms << room(3, QStringLiteral("Lab"));
        model.refresh();
        // The board now holds the ids 3, 4, 1, 3. The first 3 keeps its place and the second adds
        // no row.
        QCOMPARE(names(model), QStringList({"Lab", "X-Ray", "Op 1"}));

        board.rooms.clear();
        model.refresh();
        QCOMPARE(model.rowCount(), 0);
    }

    // Covers the edges of the waiting time. A room is late only beyond two minutes: 120 seconds is
    // not late, 121 is. The spoken text leaves out the wait while it is zero, and the note is read
    // out for the idle room.
    void waitingTimeCountdownAndSpeech_data() {
        QTest::addColumn<int>("pageAgeSeconds"); // -1: no page
        // Zero stands for no snooze at all, and a negative value for one that has already run out.
        QTest::addColumn<int>("snoozeLeftSeconds");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("waitedText");
        QTest::addColumn<bool>("late");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("idle") << -1 << 0 << ""
                              << "00:00" << false << ""
                              << "Available";
        QTest::newRow("idle with a note") << -1 << 0 << "gloves"
                                          << "00:00" << false << ""
                                          << "Available, note: gloves";
        QTest::newRow("just paged") << 0 << 0 << ""
                                    << "00:00" << false << ""
                                    << "Doctor";
        QTest::newRow("two minutes") << 120 << 0 << ""
                                     << "02:00" << false << ""
                                     << "Doctor, waiting 02:00";
        QTest::newRow("late") << 121 << 0 << ""
                              << "02:01" << true << ""
                              << "Doctor, waiting 02:01";
        // 61 seconds left are shown as one minute and a second padded to two digits, and the
        // spoken text adds the snooze at the end.
        QTest::newRow("snoozed") << 30 << 61 << ""
                                 << "00:30" << false << "ZZZ 1m 01s"
                                 << "Doctor, waiting 00:30, snoozed";
        // The entry is still on the board five seconds after its end, yet it must affect neither
        // the countdown nor the spoken text.
        QTest::newRow("snooze over") << 30 << -5 << ""
                                     << "00:30" << false << ""
                                     << "Doctor, waiting 00:30";
    }
    void waitingTimeCountdownAndSpeech() {
        QFETCH(int, pageAgeSeconds);
        QFETCH(int, snoozeLeftSeconds);
        QFETCH(QString, note);
        QFETCH(QString, waitedText);
        QFETCH(bool, late);
        QFETCH(QString, countdown);
        QFETCH(QString, spoken);
        FixedClock clock;
        clock.at = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        BoardState board;
        board.rooms = {room(1, QStringLiteral("Op 1"))};
        board.rooms[0].stickyNote = note;
        if (pageAgeSeconds >= 0) {
            PageAlertPtr p = page(9, QStringLiteral("Op 1"), QStringLiteral("Doctor"));
            // The age is counted back from the fixed clock: 30 seconds gives a page stamped
            // 08:59:30 and a wait of 00:30 at 09:00.
            p->timestamp = clock.at.addSecs(-pageAgeSeconds);
            board.setActivePage(1, p);
        }
        // Tests for non-zero rather than positive, so that the expired snooze of -5 seconds is
        // entered too.
        if (snoozeLeftSeconds != 0)
            board.snoozeTimes.insert(1, clock.at.addSecs(snoozeLeftSeconds));
        RoomListModel model(board, clock);
        const QModelIndex i = model.index(0, 0);
        QCOMPARE(i.data(RoomListModel::WaitedTextRole).toString(), waitedText);
        QCOMPARE(i.data(RoomListModel::LateRole).toBool(), late);
        QCOMPARE(i.data(RoomListModel::CountdownRole).toString(), countdown);
        QCOMPARE(i.data(RoomListModel::AccessibleValueRole).toString(), spoken);
    }

    void theBeatMovesTheCountWithoutRestartingIt() {
        FixedClock clock;
        clock.at = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        BoardState board;
        board.rooms = {room(1, QStringLiteral("Op 1")), room(2, QStringLiteral("Op 2"))};
        PageAlertPtr first = page(9, QStringLiteral("Op 1"), QStringLiteral("Doctor"));
        first->timestamp = clock.at;
        board.setActivePage(1, first);
        RoomListModel model(board, clock);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // 130 seconds is 02:10 and lies past the two-minute limit, so the room turns late on the
        // tick alone, with no change to the board.
        clock.at = clock.at.addSecs(130);
        model.tick();
        QCOMPARE(changed.size(), 1); // only the alerting room's row
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QVERIFY(model.index(0, 0).data(RoomListModel::LateRole).toBool());

        QCOMPARE(model.index(0, 0).data(RoomListModel::CompactWaitedTextRole).toString(),
                 QStringLiteral("02:10"));

        // A newer page for the same room: the card's count goes on from the first one; the floating
        // tile's starts again with the new page.
        PageAlertPtr newer = page(10, QStringLiteral("Op 1"), QStringLiteral("Emergency"));
        // Stamped 09:02:10, the present time of the clock, so the newer page itself has waited
        // zero seconds.
        newer->timestamp = clock.at;
        board.setActivePage(1, newer);
        model.refresh();
        QCOMPARE(model.index(0, 0).data(RoomListModel::WaitedTextRole).toString(), QStringLiteral("02:10"));
        QCOMPARE(model.index(0, 0).data(RoomListModel::CompactWaitedRole).toInt(), 0);
        QVERIFY(!model.index(0, 0).data(RoomListModel::CompactLateRole).toBool());
        clock.at = clock.at.addSecs(3);
        // Three seconds later the two counts have both moved: 3 for the newer page, 133 or 02:13
        // since the first one.
        model.tick();
        QCOMPARE(model.index(0, 0).data(RoomListModel::CompactWaitedTextRole).toString(),
                 QStringLiteral("00:03"));
        QCOMPARE(model.index(0, 0).data(RoomListModel::WaitedTextRole).toString(), QStringLiteral("02:13"));
        // Puts the clock back to the newer page's timestamp. Without this the last check would
        // read 00:08 instead of 00:05.
        clock.at = clock.at.addSecs(-3);

        // Cleared and paged again: a new count.
        board.removeActivePage(1);
        // This refresh lets the model see the room without a page, which ends the old count. The
        // page set next then counts from its own timestamp.
        model.refresh();
        QCOMPARE(model.index(0, 0).data(RoomListModel::WaitedRole).toInt(), 0);
        board.setActivePage(1, newer);
        clock.at = clock.at.addSecs(5);
        model.refresh();
        QCOMPARE(model.index(0, 0).data(RoomListModel::WaitedTextRole).toString(), QStringLiteral("00:05"));
    }
};

MENDORA_TEST_MAIN(RoomListModelTest)
#include "RoomListModelTest.moc"
