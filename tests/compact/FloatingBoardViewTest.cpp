#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "platform/WindowService.h"
#include "shell/ShellController.h"
#include "ui/ThemeService.h"

#include <QCoroTask>
#include <QSignalSpy>

using namespace std::chrono_literals;

/// The floating board as staff use it: switched to from the grid's toggle, a room paged from its
/// tile, the page snoozed, cleared and acknowledged from the strip, and back to the grid.
class FloatingBoardViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<ShellController> shell;

    QObject *popup(const char *name) {
        return item("dashboardScreen")->findChild<QObject *>(QString::fromLatin1(name));
    }
    // A dialog is made the first time it is asked for: one not made yet is not shown either.
    bool shown(const char *name) {
        QObject *dialog = popup(name);
        return dialog && dialog->property("visible").toBool();
    }
    QQuickItem *tile(const QString &room) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"compactTile" && i->property("name").toString() == room && i->isVisible())
                return i;
        return nullptr;
    }
    static QQuickItem *child(QQuickItem *parent, const char *name) {
        for (QQuickItem *i : parent->findChildren<QQuickItem *>())
            if (i->objectName() == QLatin1String(name))
                return i;
        return nullptr;
    }
    /// The client's main window with a dashboard, as the window the shell shapes for each view mode.
    void openDashboard() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        WindowService::instance().setWindowFactory([w = window] { return w; });
        QCoro::waitFor(WindowService::instance().wsEnsureInitialized());
        QCOMPARE(WindowService::instance().window(), window);
    }
    /// Pages in the server's history so far.
    int pagesSent() { return int(server->server().store().pagesSince(0).size()); }
    /// Pages a room as a person does on the floating board: its tile, then the type.
    void pageFromTile(const QString &room, const QString &type) {
        ViewHarness::click(tile(room));
        QTRY_VERIFY(popup("compactPageDialog")->property("opened").toBool());
        QQuickItem *button = nullptr;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"compactPageButton" && i->isVisible() &&
                i->property("text").toString() == type)
                button = i;
        QVERIFY(button);
        ViewHarness::click(button);
        QTRY_VERIFY(!popup("compactPageDialog")->property("visible").toBool());
    }

  private Q_SLOTS:
    void init() {
        // Preferences are emptied before the theme is loaded, so nothing stored by an earlier test
        // reaches this one. A test that needs a stored value sets it after init() and before
        // openDashboard().
        clearPreferences();
        ThemeService::instance().load();
        // The short delay is put on the time object before the shell is built with it, which keeps
        // the waits for a new window size brief.
        harness.time().timings.windowModeDelay = 10ms;
        shell = std::make_unique<ShellController>(harness.time());
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
    }
    void cleanup() {
        // The window goes first, while the server and shell it was used with still exist.
        delete window;
        window = nullptr;
        server.reset();
        shell.reset();
    }

    void floatingBoardFromTheToggleAndBack() {
        openDashboard();
        QTRY_COMPARE(item("connectionLabel")->property("text").toString(), QStringLiteral("Live"));
        QTRY_VERIFY(item("gridBoard")->isVisible());
        QVERIFY(!item("floatingBoard")->isVisible());

        ViewHarness::click(item("modeButton_floating"));
        QTRY_VERIFY(item("floatingBoard")->isVisible());
        QVERIFY(!item("gridBoard")->isVisible());
        QCOMPARE(Preferences::instance().getString(PrefKeys::viewMode), QStringLiteral("floating"));
        QTRY_COMPARE(window->size(), QSize(320, 520)); // the floating window
        QTRY_VERIFY(tile(QStringLiteral("Op 1")));
        QVERIFY(ViewHarness::waitForFrame(window));
        QVERIFY(!item("compactAlertStrip")->isVisible());
        QVERIFY(item("compactConnectionDot")->property("color").value<QColor>() == QColor(0xFF66BB6Au));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("floating_idle"));

        // A page from a tile: the tile turns the page's colour with its icon, type and action bar.
        pageFromTile(QStringLiteral("Op 2"), QStringLiteral("Doctor Needed"));
        QQuickItem *op2 = tile(QStringLiteral("Op 2"));
        QTRY_VERIFY(op2->property("alerting").toBool());
        QCOMPARE(op2->property("compactType").toString(), QStringLiteral("Doctor Needed"));
        QCOMPARE(op2->property("compactIcon").toString(), QStringLiteral("medical_services"));
        QVERIFY(child(op2, "tileClearButton")->isVisible());
        QCOMPARE(child(op2, "tileNoteButton")->property("text").toString(), QStringLiteral("+ Note"));
        pageFromTile(QStringLiteral("Op 4"), QStringLiteral("Hygienist Needed"));
        QTRY_VERIFY(tile(QStringLiteral("Op 4"))->property("alerting").toBool());
        QTRY_VERIFY(item("compactAlertStrip")->isVisible());
        QCOMPARE(item("compactAlertText")->property("text").toString(),
                 QStringLiteral("Op 2: Doctor Needed | Op 4: Hygienist Needed"));
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("floating_paged"));

        // A long press on an idle tile does nothing: no dialog, no page, no request.
        QQuickItem *op1 = tile(QStringLiteral("Op 1"));
        QSignalSpy held(child(op1, "tileTouch"), SIGNAL(pressAndHold(QQuickMouseEvent *)));
        const int requestsBefore = pagesSent();
        QVERIFY(ViewHarness::longPress(op1, [&] { return held.count() > 0; }));
        QVERIFY(ViewHarness::waitForFrame(window));
        QVERIFY(!op1->property("alerting").toBool());
        QVERIFY(!shown("compactPageDialog"));
        QVERIFY(!shown("stickyNoteDialog"));
        QCOMPARE(pagesSent(), requestsBefore);

        // Snooze from the tile: its countdown, without the grid's "ZZZ " prefix.
        ViewHarness::click(child(op2, "tileSnoozeButton"));
        QTRY_VERIFY(child(op2, "tileSnooze")->isVisible());
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+m \d\ds$)"))
                    .match(child(op2, "tileCountdown")->property("text").toString())
                    .hasMatch());

        // "✓ Clear" clears one; "ACK" the rest.
        ViewHarness::click(child(op2, "tileClearButton"));
        QTRY_VERIFY(!tile(QStringLiteral("Op 2"))->property("alerting").toBool());
        QCOMPARE(item("compactAlertText")->property("text").toString(),
                 QStringLiteral("Op 4: Hygienist Needed"));
        ViewHarness::click(item("compactAckButton"));
        QTRY_VERIFY(!tile(QStringLiteral("Op 4"))->property("alerting").toBool());
        QTRY_VERIFY(!item("compactAlertStrip")->isVisible());

        // Back to the grid from the compact title bar's toggle.
        QQuickItem *gridButton = nullptr;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"modeButton_grid" && i->isVisible())
                gridButton = i;
        QVERIFY(gridButton);
        ViewHarness::click(gridButton);
        QTRY_VERIFY(item("gridBoard")->isVisible());
        QVERIFY(!item("floatingBoard")->isVisible());
        QTRY_COMPARE(window->size(), QSize(1100, 700));
        QCOMPARE(Preferences::instance().getString(PrefKeys::viewMode), QStringLiteral("grid"));
    }

    // The stored mode opens the floating board at the next start; the sticky note is reached from a tile.
    void storedFloatingModeAndNotes() {
        // Stored before the dashboard opens, since the mode is expected at start without any click
        // on the toggle.
        Preferences::instance().setString(PrefKeys::viewMode, QStringLiteral("floating"));
        openDashboard();
        QTRY_VERIFY(item("floatingBoard")->isVisible());
        QTRY_COMPARE(window->size(), QSize(320, 520)); // shaped once the dashboard is up
        QTRY_VERIFY(tile(QStringLiteral("Op 5")));
        QVERIFY(ViewHarness::waitForFrame(window));
        pageFromTile(QStringLiteral("Op 5"), QStringLiteral("Assistant Needed"));
        // Despite its name, this variable holds the tile of Op 5.
        QQuickItem *lab = tile(QStringLiteral("Op 5"));
        QTRY_VERIFY(lab->property("alerting").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(child(lab, "tileNoteButton"));
        QTRY_VERIFY(popup("stickyNoteDialog")->property("opened").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
        // The click gives the field the keyboard focus, so that the typed text lands in it.
        ViewHarness::click(item("stickyNoteField"));
        ViewHarness::typeText(window, QStringLiteral("Sterilise tray 4"));
        ViewHarness::click(item("stickyNoteSave"));
        QTRY_VERIFY(!popup("stickyNoteDialog")->property("visible").toBool());
        QTRY_COMPARE(lab->property("note").toString(), QStringLiteral("Sterilise tray 4"));
        QTRY_VERIFY(child(lab, "tileNote")->isVisible());
        // The button's label tells whether there is a note: "+ Note" before, the pencil once one
        // is saved.
        QCOMPARE(child(lab, "tileNoteButton")->property("text").toString(), QStringLiteral("✎ Note"));
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("floating_note"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
MENDORA_TEST_MAIN(FloatingBoardViewTest)
#include "FloatingBoardViewTest.moc"
