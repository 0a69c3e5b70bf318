#include "compact/DockIconState.h"

#include "TestEnv.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

/// The dock's flash and alert bubble follow the leading page's colour: once for each new colour,
/// never again for the same one, and gone when no page waits.
class DockIconStateTest : public QObject {
    Q_OBJECT
    TimeContext time;

  private Q_SLOTS:
    void initTestCase() { time.timings.dockBubble = 60ms; }

    void flashAndBubbleOnEachNewLeadingColour() {
        DockIconState dock;
        dock.setTimeContext(&time);
        QSignalSpy flashes(&dock, &DockIconState::flash);
        QSignalSpy bubble(&dock, &DockIconState::alertBubbleChanged);
        QCOMPARE(dock.bubbleText(), QStringLiteral("Alert"));

        // A first page: one flash, the bubble with its room, gone after its time.
        dock.setAlertRoom(QStringLiteral("Op 2"));
        dock.setAlertColor(QColor(0xFFC62828u));
        QCOMPARE(flashes.size(), 1);
        QVERIFY(dock.alertBubble());
        QCOMPARE(dock.bubbleText(), QStringLiteral("Op 2"));
        QVERIFY(bubble.wait(2000));
        QVERIFY(!dock.alertBubble());

        // A second page of another room leaves the leading colour: nothing.
        dock.setAlertColor(QColor(0xFFC62828u));
        QCOMPARE(flashes.size(), 1);
        QVERIFY(!dock.alertBubble());

        // A new colour leads: flash and bubble again.
        dock.setAlertColor(QColor(0xFF1565C0u));
        QCOMPARE(flashes.size(), 2);
        QVERIFY(dock.alertBubble());

        // No page: the bubble goes at once and the colour is forgotten, so it flashes when it returns.
        dock.setAlertColor(QColor(Qt::transparent));
        QVERIFY(!dock.alertBubble());
        QVERIFY(!dock.alertColor().isValid());
        dock.setAlertColor(QColor(0xFF1565C0u));
        QCOMPARE(flashes.size(), 3);
    }

    void notesHoverIsAFlag() {
        DockIconState dock;
        QSignalSpy hover(&dock, &DockIconState::notesHoverChanged);
        dock.setNotesHover(true);
        dock.setNotesHover(true);
        QVERIFY(dock.notesHover());
        dock.setNotesHover(false);
        QCOMPARE(hover.size(), 2);
    }
};

MENDORA_TEST_MAIN(DockIconStateTest)
#include "DockIconStateTest.moc"
