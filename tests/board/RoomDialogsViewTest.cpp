/*
 * Drives four popups in one QML window with mouse and key events and checks what they show and
 * signal. The window is loaded once, before the first test, and shared by all of them, so a popup
 * keeps its property values from one test to the next. A typical test fetches its popup by object
 * name, attaches a QSignalSpy, calls the QML function openFor with a room map and waits until the
 * popup is open before it acts. It ends with that popup closed again, leaving the window free for
 * the next test.
 */
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "ui/ThemeService.h"

#include <QQuickItem>

#include <algorithm>

namespace {
// The four room dialogs on an empty board; the window notes whether the room menu was still
// open when it signalled.
const QByteArray kBoard = R"(
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board
import Mendora.Shell
ApplicationWindow {
    color: AppTheme.bg
    property bool menuOpenWhenSignalled: true
    ControlsTheme {}
    PageSheet {}
    RoomMenu {
        id: menu
        onNoteRequested: menuOpenWhenSignalled = menu.opened
    }
    StatusDialog {}
    StickyNoteDialog {}
}
)";

// Builds the map that openFor takes. The two colours are fixed. The status dialog marks the row
// numbered statusIndex, so the index and statusLabel have to belong together.
QVariantMap room(int id, const QString &name, int statusIndex, const QString &statusLabel,
                 const QString &note) {
    return {{QStringLiteral("roomId"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("cardColor"), QColor(QStringLiteral("#26A69A"))},
            {QStringLiteral("statusColor"), QColor(QStringLiteral("#1565C0"))},
            {QStringLiteral("statusLabel"), statusLabel},
            {QStringLiteral("statusIndex"), statusIndex},
            {QStringLiteral("note"), note}};
}

QVariantList alertTypes() {
    QVariantList out;
    const QList<std::pair<QString, const char *>> types{{QStringLiteral("Doctor"), "#E53935"},
                                                        {QStringLiteral("Hygiene"), "#1E88E5"},
                                                        {QStringLiteral("Assistant"), "#43A047"},
                                                        {QStringLiteral("X-Ray"), "#8E24AA"},
                                                        {QStringLiteral("Emergency"), "#D32F2F"}};
    // Ids start at 1 while list positions start at 0, so a test can tell a type's id from its
    // button's position: Hygiene sits at position 1 and has id 2.
    int id = 1;
    for (const auto &[label, color] : types)
        out << QVariantMap{{QStringLiteral("id"), id++},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("color"), QColor(QString::fromLatin1(color))}};
    return out;
}
} // namespace

class RoomDialogsViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;

    // Searches the window's object tree by objectName and gives null when nothing matches.
    // initTestCase checks the four names once, which is why the tests use the result without a
    // check.
    QObject *popup(const char *name) { return window->findChild<QObject *>(QString::fromLatin1(name)); }
    // A QML function takes its arguments as QVariant, so the map is wrapped in one to match the
    // signature. invokeMethod returns false when the object has no such function. A failed QVERIFY
    // leaves only this helper, and the calling test goes on.
    static void openFor(QObject *dialog, const QVariantMap &r) {
        QVERIFY(QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, QVariant(r))));
    }
    // For a Qt Quick Controls popup, opened turns true only once the enter transition has ended,
    // while visible stays true until the exit transition has ended. Tests therefore wait for
    // isOpen before they click and for !isShown before they treat the popup as gone.
    static bool isOpen(QObject *dialog) { return dialog->property("opened").toBool(); }
    static bool isShown(QObject *dialog) { return dialog->property("visible").toBool(); }

  private Q_SLOTS:
    // The order matters: preferences are cleared before the theme loads, and the theme is loaded
    // before the QML binds to AppTheme.
    void initTestCase() {
        clearPreferences();
        ThemeService::instance().load();
        window = harness.loadWindow(kBoard, QSize(820, 600));
        QVERIFY(window);
        for (const char *name : {"pageSheet", "roomMenu", "statusDialog", "stickyNoteDialog"})
            QVERIFY2(popup(name), name);
    }
    void cleanupTestCase() { delete window; }

    void pageSheetSendsTheTappedTypeAtOnce() {
        QObject *sheet = popup("pageSheet");
        // The popup is known here only as a QObject, so its QML signals are named by string
        // signature rather than by member pointer.
        QSignalSpy pages(sheet, SIGNAL(pageRequested(int, int)));

        // Without alert types there is nothing to choose from.
        sheet->setProperty("alertTypes", QVariantList{});
        openFor(sheet, room(11, QStringLiteral("Op 1"), 0, QStringLiteral("Available"), {}));
        // No waiting is needed: invokeMethod runs openFor directly in this thread, so it has
        // already returned.
        QVERIFY(!isShown(sheet));

        sheet->setProperty("alertTypes", alertTypes());
        openFor(sheet, room(11, QStringLiteral("Op 1"), 0, QStringLiteral("Available"), {}));
        QTRY_VERIFY(isOpen(sheet));
        QCOMPARE(item("pageSheetTitle")->property("text").toString(), QStringLiteral("Page from Op 1"));

        // One button per type, in reading order as listed.
        QList<QQuickItem *> buttons;
        // The button name is shared by all the type buttons, so they are collected by walking the
        // items instead of by a single lookup.
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == QLatin1String("pageTypeButton") && i->isVisible())
                buttons << i;
        // The order of items in the tree need not be the order on screen, so sort by scene
        // position: smaller y first, then smaller x. A button at (200, 50) comes before one at
        // (10, 90), and (10, 50) comes before both.
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene({}), pb = b->mapToScene({});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList labels;
        for (QQuickItem *b : buttons)
            labels << b->property("text").toString();
        QCOMPARE(labels, (QStringList{QStringLiteral("Doctor"), QStringLiteral("Hygiene"),
                                      QStringLiteral("Assistant"), QStringLiteral("X-Ray"),
                                      QStringLiteral("Emergency")}));
        ViewHarness::saveScreenshot(window, QStringLiteral("page_sheet"));

        // Position 1 is Hygiene, so the signal should carry room 11 and type id 2.
        ViewHarness::click(buttons.at(1));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.at(0).at(0).toInt(), 11);
        QCOMPARE(pages.at(0).at(1).toInt(), 2);
        QTRY_VERIFY(!isShown(sheet));
        // Counted again after closing, to show that the closing itself does not send the page a
        // second time.
        QCOMPARE(pages.count(), 1);

        // From the keyboard: Tab reaches the first type, Enter sends it.
        openFor(sheet, room(11, QStringLiteral("Op 1"), 0, QStringLiteral("Available"), {}));
        QTRY_VERIFY(isOpen(sheet));
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages.at(1).at(1).toInt(), 1);
        QTRY_VERIFY(!isShown(sheet));
    }

    void roomMenuShowsStatusAndNoteAndClosesBeforeSignalling() {
        QObject *menu = popup("roomMenu");
        // These signals carry the whole room map in a QVariant, not just an id, so the room is
        // read back with toMap.
        QSignalSpy notes(menu, SIGNAL(noteRequested(QVariant)));
        QSignalSpy statuses(menu, SIGNAL(statusRequested(QVariant)));
        QSignalSpy pages(menu, SIGNAL(pageRequested(QVariant)));

        openFor(menu, room(12, QStringLiteral("Op 2"), 2, QStringLiteral("Patient Seated"),
                           QStringLiteral("Crown prep, impression tray is on the counter\nlab pickup at 3")));
        QTRY_VERIFY(isOpen(menu));
        QCOMPARE(item("roomMenuTitle")->property("text").toString(), QStringLiteral("Op 2"));
        QCOMPARE(item("roomMenuStatusSubtitle")->property("text").toString(),
                 QStringLiteral("Patient Seated"));
        QVERIFY(item("roomMenuStatusSubtitle")->isVisible());
        QVERIFY(item("roomMenuNoteSubtitle")->isVisible());
        QVERIFY(!item("roomMenuPageSubtitle")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("room_menu"));

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isShown(menu));

        // The same menu object is opened again without a note, so the subtitle filled by the
        // previous opening has to disappear.
        openFor(menu, room(12, QStringLiteral("Op 2"), 2, QStringLiteral("Patient Seated"), {}));
        QTRY_VERIFY(isOpen(menu));
        QVERIFY(!item("roomMenuNoteSubtitle")->isVisible());

        ViewHarness::click(item("roomMenuNote"));
        // A count of exactly one also shows that the earlier Escape sent nothing.
        QCOMPARE(notes.count(), 1);
        QCOMPARE(notes.at(0).at(0).toMap().value(QStringLiteral("roomId")).toInt(), 12);
        // The property starts as true and only the noteRequested handler writes it, so false
        // proves both that the handler ran and that the menu was no longer open at that moment.
        QVERIFY(!window->property("menuOpenWhenSignalled").toBool());
        QTRY_VERIFY(!isShown(menu));
        // Counts cannot be negative, so a sum of zero means that neither of the other two signals
        // was sent.
        QCOMPARE(statuses.count() + pages.count(), 0);
    }

    void statusDialogMarksTheCurrentStatusAndTakesItAgain() {
        QObject *dialog = popup("statusDialog");
        QSignalSpy chosen(dialog, SIGNAL(statusChosen(int, int)));

        openFor(dialog, room(12, QStringLiteral("Op 2"), 2, QStringLiteral("Patient Seated"), {}));
        QTRY_VERIFY(isOpen(dialog));
        QCOMPARE(item("statusDialogTitle")->property("text").toString(),
                 QStringLiteral("Room Status — Op 2"));
        // The room has status index 2, so of the rows 0 to 5 only statusRow2 may be current.
        // Checking the others as well catches a second marked row.
        for (int i = 0; i < 6; ++i) {
            QQuickItem *row = item(qPrintable(QStringLiteral("statusRow%1").arg(i)));
            QVERIFY(row);
            QCOMPARE(row->property("current").toBool(), i == 2);
        }
        QCOMPARE(item("statusRow2")->property("text").toString(), QStringLiteral("Patient Seated"));
        // The marking has finished easing in before the picture is taken.
        auto *marked = item("statusRow2")->property("background").value<QQuickItem *>();
        // The background fades in, so its alpha is polled for up to two seconds. Rounding to whole
        // percent absorbs the small error of a stored colour: 0.2502 becomes 25.
        QTRY_COMPARE_WITH_TIMEOUT(qRound(marked->property("color").value<QColor>().alphaF() * 100), 25, 2000);
        ViewHarness::saveScreenshot(window, QStringLiteral("status_dialog"));

        // Choosing the status the room already has still counts as a choice: it sends room 12 with
        // status 2 and closes the dialog.
        ViewHarness::click(item("statusRow2"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 12);
        QCOMPARE(chosen.at(0).at(1).toInt(), 2);
        QTRY_VERIFY(!isShown(dialog));

        // Escape dismisses without a choice.
        openFor(dialog, room(12, QStringLiteral("Op 2"), 2, QStringLiteral("Patient Seated"), {}));
        QTRY_VERIFY(isOpen(dialog));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isShown(dialog));
        QCOMPARE(chosen.count(), 1);
    }

    void stickyNoteDialogSavesClearsAndCancels() {
        QObject *dialog = popup("stickyNoteDialog");
        QSignalSpy saved(dialog, SIGNAL(noteSaved(int, QString)));
        const QVariantMap op3 = room(13, QStringLiteral("Op 3"), 1, QStringLiteral("Patient Waiting"),
                                     QStringLiteral("Bring X-ray films"));

        openFor(dialog, op3);
        QTRY_VERIFY(isOpen(dialog));
        QQuickItem *field = item("stickyNoteField");
        QCOMPARE(field->property("text").toString(), QStringLiteral("Bring X-ray films"));
        // The text typed below goes in without a click on the field, so the dialog must have given
        // it the focus on opening.
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(item("stickyNoteTitle")->property("text").toString(), QStringLiteral("Op 3"));
        ViewHarness::saveScreenshot(window, QStringLiteral("sticky_note_dialog"));

        // Save hands over the field as typed, trailing spaces included.
        ViewHarness::typeText(window, QStringLiteral(" today "));
        ViewHarness::click(item("stickyNoteSave"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toInt(), 13);
        // The typed text follows the existing note, which shows that the caret starts at the end
        // of the field.
        QCOMPARE(saved.at(0).at(1).toString(), QStringLiteral("Bring X-ray films today "));
        QTRY_VERIFY(!isShown(dialog));

        // The map still holds the first note, because saving only emits a signal and changes
        // nothing in op3.
        openFor(dialog, op3);
        QTRY_VERIFY(isOpen(dialog));
        // Clear is a save of an empty text: it emits noteSaved for the room and closes, with no
        // further click on Save.
        ViewHarness::click(item("stickyNoteClear"));
        QCOMPARE(saved.count(), 2);
        QCOMPARE(saved.at(1).at(0).toInt(), 13);
        QCOMPARE(saved.at(1).at(1).toString(), QString());
        QTRY_VERIFY(!isShown(dialog));

        openFor(dialog, op3);
        QTRY_VERIFY(isOpen(dialog));
        ViewHarness::click(item("stickyNoteCancel"));
        QTRY_VERIFY(!isShown(dialog));
        // Still two, one from Save and one from Clear, so Cancel has sent nothing.
        QCOMPARE(saved.count(), 2);
    }

    // The server takes notes of up to 1,000 characters: the count shows it, and a longer note is
    // refused here, where it can still be cut, instead of being lost on the way.
    void stickyNoteDialogRefusesAToLongNote() {
        QObject *dialog = popup("stickyNoteDialog");
        QSignalSpy saved(dialog, SIGNAL(noteSaved(int, QString)));
        openFor(dialog, room(13, QStringLiteral("Op 3"), 1, QStringLiteral("Patient Waiting"), {}));
        QTRY_VERIFY(isOpen(dialog));
        QCOMPARE(item("stickyNoteCount")->property("text").toString(), QStringLiteral("0 / 1000"));
        // Pasted in (through the accessibility interface, as a dictation tool would).
        QAccessibleInterface *field = ViewHarness::accessible(item("stickyNoteField"));
        QVERIFY(field);
        // Sets all 1001 characters in one step, one more than the limit. The field accepts them,
        // and only saving is blocked.
        field->setText(QAccessible::Value, QString(1001, u'a'));
        QCOMPARE(item("stickyNoteCount")->property("text").toString(), QStringLiteral("1001 / 1000"));
        QVERIFY(!item("stickyNoteSave")->isEnabled());
        ViewHarness::saveScreenshot(window, QStringLiteral("sticky_note_too_long"));
        ViewHarness::click(item("stickyNoteSave"));
        QVERIFY(isOpen(dialog)); // nothing was lost: the text is still there to cut
        QCOMPARE(saved.count(), 0);
        // One character less gives exactly 1000, which is still allowed, so the limit is inclusive
        // and Save works again.
        QTest::keyClick(window, Qt::Key_Backspace); // the caret is at the end
        QCOMPARE(item("stickyNoteCount")->property("text").toString(), QStringLiteral("1000 / 1000"));
        ViewHarness::click(item("stickyNoteSave"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(1).toString().size(), 1000);
        QTRY_VERIFY(!isShown(dialog));
    }

    void everyControlHasAName() {
        // The page sheet still holds the alertTypes set by the first test, since Qt Test runs the
        // slots in declaration order on the shared window. With an empty list it would not open
        // here.
        for (const char *name : {"pageSheet", "roomMenu", "statusDialog", "stickyNoteDialog"}) {
            QObject *dialog = popup(name);
            openFor(dialog, room(12, QStringLiteral("Op 2"), 2, QStringLiteral("Patient Seated"),
                                 QStringLiteral("Note")));
            QTRY_VERIFY2(isOpen(dialog), name);
            QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                     qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") +
                                ViewHarness::unnamedControls(window).join(u'\n')));
            QTest::keyClick(window, Qt::Key_Escape);
            // The popup has to be gone before the next one opens, so that a reported control
            // belongs to the popup named in the message.
            QTRY_VERIFY2(!isShown(dialog), name);
        }
    }
};

MENDORA_TEST_MAIN(RoomDialogsViewTest)
#include "RoomDialogsViewTest.moc"
