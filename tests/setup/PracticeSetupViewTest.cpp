#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/LiveChannel.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;

/// Practice Setup through the window, against the reference server and its demo practice, with a
/// second client's board beside it to see every change arrive live.
class PracticeSetupViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Declared before the board and the channel, so the server is also the last of the three to go
    // if the members are destroyed without cleanup.
    std::unique_ptr<InProcessServer> server;
    // The channel writes into this board, so the board must outlive it: it is made first and
    // released second.
    std::unique_ptr<BoardState> otherBoardHolder;
    std::unique_ptr<LiveChannel> otherClient;

    /// The second PC's board, connected with the same session.
    void connectOtherClient() {
        // Call this before a test adds or deletes a room: the wait at the end is for exactly the
        // demo's eight rooms. It also guarantees that a later difference on this board came from a
        // live change and not from the first load.
        otherBoardHolder = std::make_unique<BoardState>();
        otherClient = std::make_unique<LiveChannel>(server->baseUrl(), *otherBoardHolder);
        // The id is set before the link opens, because the server records the PC under it; the
        // test that releases a PC looks for "other-pc" in the store.
        otherClient->setDeviceId(QStringLiteral("other-pc"));
        otherClient->connectLink();
        QTRY_COMPARE(otherBoardHolder->rooms.size(), 8);
    }
    // Gives a pointer into the board's own list, so it holds only until the next live change to
    // the rooms. Callers look the room up again for each check instead of keeping the pointer.
    const Room *otherRoom(const QString &name) const {
        for (const Room &room : otherBoardHolder->rooms)
            if (room.name == name)
                return &room;
        // Null means the board has no such room, which is what the deletion test waits for.
        return nullptr;
    }

    /// Signed in as the demo's administrator, Practice Setup opened from the title bar.
    void openSetup() {
        // Signing in comes before the window, since openDashboard is given only the server's
        // address. The checks return from this function on failure, which is why it and the other
        // checking helpers return void.
        QVERIFY(!server->signInAs(QStringLiteral("drpatel"), QStringLiteral("1111")).isEmpty());
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_VERIFY(item("practiceSetupButton") && item("practiceSetupButton")->isVisible());
        ViewHarness::click(item("practiceSetupButton"));
        // The item is looked up afresh on each try and may be null until the screen exists, hence
        // the null test before isVisible.
        QTRY_VERIFY(item("practiceSetupScreen") && item("practiceSetupScreen")->isVisible());
        // X-Ray is the last of the demo's rooms, so its row shows that the list has been filled to
        // the end.
        QTRY_VERIFY(item("roomRow_X-Ray"));
        // The lists are drawn once they are all in: a click lands on a row that stays put.
        QTRY_VERIFY(setupController() && !setupController()->property("loading").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    /// A section by its tab, laid out and drawn before anything in it is clicked.
    void openTab(const char *tab) {
        // The checked state proves that the click landed; the frame after it gives the section's
        // items their final places, so that later clicks hit them.
        ViewHarness::click(item(tab));
        QTRY_VERIFY(item(tab)->property("checked").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    // Looks only at the screen's direct children and matches by class name, so no header of the
    // controller is needed. The screen must exist already: its item is used without a null test.
    QObject *setupController() {
        for (QObject *child : item("practiceSetupScreen")->children())
            if (child->inherits("SetupController"))
                return child;
        return nullptr;
    }

    /// The edit dialog's name replaced from the keyboard.
    void typeName(const QString &name) {
        // Select all and Backspace empty the field first, so the same steps work for a blank new
        // entry and for one already filled in.
        ViewHarness::click(item("setupNameField"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, name);
    }
    // A popup is not an item in the window's visual tree, so it is found through the screen's
    // QObject children. "opened" turns true only when the enter transition has ended, so a click
    // after this check meets a dialog at rest.
    bool dialogOpen(const char *name) {
        QObject *dialog = item("practiceSetupScreen")->findChild<QObject *>(QString::fromLatin1(name));
        return dialog && dialog->property("opened").toBool();
    }
    /// Closed, its fade-out over too.
    bool dialogGone(const char *name) {
        // "visible" stays true through the exit transition, unlike "opened". A dialog that cannot
        // be found counts as not gone, so a misspelt name fails the test instead of passing it.
        QObject *dialog = item("practiceSetupScreen")->findChild<QObject *>(QString::fromLatin1(name));
        return dialog && !dialog->property("visible").toBool();
    }

  private Q_SLOTS:
    // QtTest calls this before each test function. The new server brings back the demo's eight
    // rooms and its staff, which the tests count on whatever an earlier one added or deleted. If a
    // check fails here, the test function itself is skipped.
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
    }
    // Runs after failed tests too, so it must cope with members that were never set. The order is
    // that of dependence: the channel before the board it writes to, and both clients before the
    // server they talk to.
    void cleanup() {
        otherClient.reset();
        otherBoardHolder.reset();
        delete window;
        // Cleared because the next cleanup deletes it again: a test that fails before opening its
        // window would otherwise free the old one twice.
        window = nullptr;
        server.reset();
        // The removal is a coroutine, and waiting for it keeps one test's session token from still
        // being there when the next test starts.
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
    }

    // The room is followed from the dialog to this window's list and on to the second client, with
    // colour and description as well as name.
    void aNewRoomReachesEveryBoardLive() {
        openSetup();
        connectOtherClient();
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_rooms"));
        ViewHarness::click(item("roomAddButton"));
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        typeName(QStringLiteral("Op 6"));
        ViewHarness::click(item("colour_#00695C"));
        ViewHarness::click(item("setupDescriptionField"));
        ViewHarness::typeText(window, QStringLiteral("Operatory 6"));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_add_room"));
        ViewHarness::click(item("setupSaveButton"));

        QTRY_VERIFY(item("roomRow_Op 6"));
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Op 6 added"));
        QTRY_VERIFY(otherRoom(QStringLiteral("Op 6")));
        // Compared without waiting: the room is expected to arrive whole, so once its name is
        // there its colour and description must be too.
        QCOMPARE(otherRoom(QStringLiteral("Op 6"))->color, QStringLiteral("#00695C"));
        QCOMPARE(otherRoom(QStringLiteral("Op 6"))->description, QStringLiteral("Operatory 6"));
    }

    // Every board shows the rooms in the order Practice Setup gives them.
    void roomsMoveOnEveryBoard() {
        openSetup();
        connectOtherClient();
        QVERIFY(!item("roomMoveUp_Op 1")->isEnabled()); // the first cannot go higher, the last lower
        QVERIFY(!item("roomMoveDown_X-Ray")->isEnabled());
        ViewHarness::click(item("roomMoveUp_Op 2"));
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Op 2 moved up"));
        // With Op 1 and Op 2 at places 0 and 1, moving Op 2 up must give Op 2, Op 1. Once place 0
        // has changed, place 1 is read at once, as both belong to the same move.
        QTRY_COMPARE(otherBoardHolder->rooms.at(0).name, QStringLiteral("Op 2"));
        QCOMPARE(otherBoardHolder->rooms.at(1).name, QStringLiteral("Op 1"));
        // Row positions are settled by layout, so a frame is drawn before the two y values are
        // compared.
        QVERIFY(ViewHarness::waitForFrame(window));
        QTRY_VERIFY(item("roomRow_Op 2")->y() < item("roomRow_Op 1")->y());

        // The way back goes through the accessibility press instead of the mouse, so both ways of
        // working the buttons are covered.
        QVERIFY(ViewHarness::accessibleAction(item("roomMoveDown_Op 2"),
                                              QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Op 2 moved down"));
        QTRY_COMPARE(otherBoardHolder->rooms.at(0).name, QStringLiteral("Op 1"));
        // The server's own list is read as well, at place 1, to show that the order is stored and
        // not merely shown.
        QCOMPARE(server->server().store().rooms().at(1).name, QStringLiteral("Op 2"));
    }

    void anAlertTypesColourAndIconChange() {
        openSetup();
        connectOtherClient();
        openTab("setupTab1");
        QTRY_VERIFY(item("alertTypeRow_Doctor Needed") && item("alertTypeRow_Doctor Needed")->isVisible());
        // The starting point for the change below: the row reads 2 minutes now and must read 1
        // minute after saving.
        QCOMPARE(ViewHarness::accessible(item("alertTypeRow_Doctor Needed"))->text(QAccessible::Description),
                 QStringLiteral("Raised again after 2 minutes unanswered"));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_alert_types"));
        ViewHarness::click(item("alertTypeEdit_Doctor Needed"));
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        // The dialog must open with the type's present values, since saving sends the fields left
        // untouched along with the changed ones.
        QCOMPARE(text("setupNameField"), QStringLiteral("Doctor Needed"));
        QCOMPARE(item("setupEscalationBox")->property("currentText").toString(), QStringLiteral("2 minutes"));
        ViewHarness::click(item("colour_#00695C"));
        ViewHarness::click(item("icon_local_hospital"));
        QVERIFY(ViewHarness::chooseWithMouse(item("setupEscalationBox"), QStringLiteral("1 minute")));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_edit_alert_type"));
        ViewHarness::click(item("setupSaveButton"));

        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Doctor Needed saved"));
        // Searches anew on each call, because the live change being waited for may replace the
        // list's entries.
        const auto doctor = [this]() -> const AlertType * {
            for (const AlertType &type : otherBoardHolder->alertTypes)
                if (type.label == u"Doctor Needed")
                    return &type;
            return nullptr;
        };
        // This board holds a QColor where the server's store holds the text "#00695C". The leading
        // FF is the alpha of an opaque colour, so 0xFF00695C and the text name the same one.
        QTRY_VERIFY(doctor() && doctor()->color == QColor(0xFF00695Cu)); // the other board's buttons
        // Bound to one name so that begin and end below come from the same list, however the store
        // hands it out.
        const auto &types = server->server().store().alertTypes();
        const auto found = std::find_if(types.begin(), types.end(),
                                        [](const auto &type) { return type.label == u"Doctor Needed"; });
        QVERIFY(found != types.end());
        QCOMPARE(found->icon, QStringLiteral("local_hospital"));
        QCOMPARE(found->color, QStringLiteral("#00695C"));
        // The choice "1 minute" is stored in seconds, so 60 is expected here.
        QCOMPARE(found->escalateAfter, 60);
        // The description read by assistive technology has to follow the saved value without the
        // screen being opened again.
        QTRY_COMPARE(
            ViewHarness::accessible(item("alertTypeRow_Doctor Needed"))->text(QAccessible::Description),
            QStringLiteral("Raised again after 1 minute unanswered"));
    }

    // Goes through the dialog twice, first cancelling and then confirming, so that the room is
    // seen to survive a cancel before it is deleted.
    void deletingAsksFirstAndSaysTheHistoryStays() {
        openSetup();
        connectOtherClient();
        // The last row of eight may lie below the visible part of the list, and a click there
        // would miss it.
        QVERIFY(ViewHarness::wheelIntoView(item("roomDelete_X-Ray")));
        ViewHarness::click(item("roomDelete_X-Ray"));
        QTRY_VERIFY(dialogOpen("setupDeleteDialog"));
        QCOMPARE(text("setupDeleteText"),
                 QStringLiteral("The room leaves every board. Its page history stays."));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_delete_room"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
        ViewHarness::click(item("setupDeleteCancel"));
        // The dialog's barrier takes clicks until its fade has ended, so the second round waits
        // for it to be gone.
        QTRY_VERIFY(dialogGone("setupDeleteDialog"));
        // Still on the other board after a cancel.
        QVERIFY(otherRoom(QStringLiteral("X-Ray")));

        QVERIFY(ViewHarness::wheelIntoView(item("roomDelete_X-Ray")));
        ViewHarness::click(item("roomDelete_X-Ray"));
        QTRY_VERIFY(dialogOpen("setupDeleteDialog"));
        ViewHarness::click(item("setupDeleteConfirm"));
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("X-Ray deleted; its page history stays"));
        QTRY_VERIFY(!item("roomRow_X-Ray"));
        QTRY_VERIFY(!otherRoom(QStringLiteral("X-Ray")));
    }

    // The demo already has an Op 1, so saving a second one must be refused. Return submits the
    // dialog here, as the Save button does elsewhere, and the count of eight shows that nothing
    // was stored.
    void aRefusalShowsTheServersReason() {
        openSetup();
        ViewHarness::click(item("roomAddButton"));
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        typeName(QStringLiteral("Op 1"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("That name is already in use"));
        QCOMPARE(server->server().store().rooms().size(), 8);
    }

    /// The staff dialog's field replaced from the keyboard.
    void typeInto(const char *field, const QString &text) {
        // QtTest runs only slots without parameters, so this helper may stand among the tests
        // without being run as one. Emptying the field first lets a test type a second value over
        // the first, as with the PINs below.
        ViewHarness::click(item(field));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, text);
    }

    void aNewMemberOfStaffCanSignIn() {
        openSetup();
        openTab("setupTab2");
        QTRY_VERIFY(item("staffRow_Dr. Priya Patel") && item("staffRow_Dr. Priya Patel")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_staff"));
        ViewHarness::click(item("staffAddButton"));
        QTRY_VERIFY(dialogOpen("staffEditDialog"));
        // Set by assistive technology, the user name meets the same rule as typing: a space or a "!"
        // is not taken, and the field keeps what it had.
        QAccessibleInterface *username = ViewHarness::accessible(item("staffUsernameField"));
        QVERIFY(username && username->editableTextInterface());
        username->editableTextInterface()->insertText(0, QStringLiteral("kim smith!"));
        QCOMPARE(item("staffUsernameField")->property("text").toString(), QString());
        // So does a value set as Windows UI Automation's Value pattern sets it.
        username->setText(QAccessible::Value, QStringLiteral("kim smith!"));
        QCOMPARE(item("staffUsernameField")->property("text").toString(), QString());
        username->setText(QAccessible::Value, QStringLiteral("kimsmith"));
        QCOMPARE(item("staffUsernameField")->property("text").toString(), QStringLiteral("kimsmith"));
        typeInto("staffUsernameField", QStringLiteral("kim"));
        typeInto("staffDisplayNameField", QStringLiteral("Kim (Hygiene)"));
        // The PIN typed twice: a short one and two that differ are refused before anything is sent.
        typeInto("staffPinField", QStringLiteral("482"));
        typeInto("staffPinAgainField", QStringLiteral("482"));
        QTRY_COMPARE(text("staffPinProblem"), QStringLiteral("A PIN is 4 to 12 digits."));
        QVERIFY(!item("staffSaveButton")->isEnabled());
        typeInto("staffPinField", QStringLiteral("48213"));
        typeInto("staffPinAgainField", QStringLiteral("48231"));
        QTRY_COMPARE(text("staffPinProblem"), QStringLiteral("The two PINs differ."));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_add_staff"));
        typeInto("staffPinAgainField", QStringLiteral("48213"));
        QTRY_VERIFY(item("staffSaveButton")->isEnabled());
        QVERIFY(!item("staffPinProblem")->isVisible());
        QCOMPARE(item("staffPinField")->property("text").toString(), QStringLiteral("48213"));
        ViewHarness::click(item("staffSaveButton"));

        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Kim (Hygiene) added"));
        QTRY_VERIFY(item("staffRow_Kim (Hygiene)"));
        // Not kept: the closed dialog's fields are out of the window, so they are asked of the dialog.
        QObject *dialog =
            item("practiceSetupScreen")->findChild<QObject *>(QStringLiteral("staffEditDialog"));
        QCOMPARE(dialog->findChild<QObject *>(QStringLiteral("staffPinField"))->property("text").toString(),
                 QString());
        QCOMPARE(
            dialog->findChild<QObject *>(QStringLiteral("staffPinAgainField"))->property("text").toString(),
            QString());
        const auto kim = server->server().store().userByName(QStringLiteral("kim"));
        QVERIFY(kim && !kim->isAdmin);
        QVERIFY(!server->signInAs(QStringLiteral("kim"), QStringLiteral("48213")).isEmpty());
    }

    void theLastAdministratorIsKept() {
        openSetup();
        openTab("setupTab2");
        QTRY_VERIFY(item("staffEdit_Dr. Priya Patel") && item("staffEdit_Dr. Priya Patel")->isVisible());
        ViewHarness::click(item("staffEdit_Dr. Priya Patel"));
        QTRY_VERIFY(dialogOpen("staffEditDialog"));
        QCOMPARE(text("staffUsernameField"), QStringLiteral("drpatel"));
        QVERIFY(item("staffAdminSwitch")->property("checked").toBool());
        // The user name is fixed once the account exists; the dialog shows it but does not let it
        // be edited.
        QVERIFY(!item("staffUsernameField")->isEnabled());
        ViewHarness::click(item("staffAdminSwitch"));
        QVERIFY(item("staffSaveButton")->isEnabled()); // no PIN typed: the PIN is kept
        ViewHarness::click(item("staffSaveButton"));
        QTRY_COMPARE(text("setupSnack"),
                     QStringLiteral("The last administrator cannot be made staff; make someone else an "
                                    "administrator first"));
        // The refusal must leave the store as it was, whatever the switch in the dialog now shows.
        QVERIFY(server->server().store().userByName(QStringLiteral("drpatel"))->isAdmin);
    }

    void aNewVersionIsOfferedToEveryPc() {
        openSetup();
        connectOtherClient();
        openTab("setupTab4");
        QTRY_VERIFY(item("offerVersionField")->isVisible());
        QVERIFY(!item("offerUpdateButton")->isEnabled()); // no version yet
        typeInto("offerVersionField", QStringLiteral("7.6.0"));
        typeInto("offerNotesField", QStringLiteral("Faster board"));
        typeInto("offerUrlField", QStringLiteral("https://example.com/Mendora-Client-Setup.exe"));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_client_update"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
        ViewHarness::click(item("offerUpdateButton"));
        // The two PCs are this window and the second client, so the count depends on
        // connectOtherClient having run.
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Version 7.6.0 offered to 2 connected PCs"));
        // The offer is matched as raw JSON text, so the key and value are expected with no space
        // after the colon.
        QTRY_VERIFY(otherClient->updateOffer().contains("\"version\":\"7.6.0\""));
        QVERIFY(otherClient->updateOffer().contains("Faster board"));

        typeInto("offerUrlField", QStringLiteral("ftp://example.com/setup.exe")); // the server says why not
        ViewHarness::click(item("offerUpdateButton"));
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("\"client_url\" must be an http or https address"));
    }

    void aPcIsReleasedFromItsUser() {
        openSetup();
        openTab("setupTab3");
        // The second client connects only after the list has been read, so that its row can come
        // from nowhere but the refresh.
        QVERIFY(!item("deviceRow_other-pc"));
        connectOtherClient(); // registers "other-pc" with the administrator's session
        // Waiting for the store first matters: a refresh sent before the PC is registered would
        // read a list without it.
        QTRY_VERIFY(server->server().store().deviceOwner(QStringLiteral("other-pc")).has_value());
        ViewHarness::click(item("devicesRefreshButton")); // the open screen reads the PCs again
        QTRY_VERIFY(item("deviceRow_other-pc") && item("deviceRow_other-pc")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_devices"));
        // PCs can only be released in this section. The edit and add buttons exist but stay
        // hidden, so visibility is checked and not absence.
        QVERIFY(!item("deviceEdit_other-pc")->isVisible());
        QVERIFY(!item("deviceAddButton")->isVisible());
        ViewHarness::click(item("deviceDelete_other-pc"));
        QTRY_VERIFY(dialogOpen("setupDeleteDialog"));
        QVERIFY(text("setupDeleteText")
                    .startsWith(QStringLiteral("This PC no longer belongs to Dr. Priya Patel")));
        ViewHarness::click(item("setupDeleteConfirm"));
        // Only the ending is compared, which leaves open how the PC is named in the message.
        QTRY_VERIFY(text("setupSnack").endsWith(QStringLiteral(" released")));
        QTRY_VERIFY(!server->server().store().deviceOwner(QStringLiteral("other-pc")).has_value());
    }

    // The keyboard alone: from the sections through the list's add button to a saved room.
    void theKeyboardAddsARoom() {
        openSetup();
        QTRY_VERIFY(item("setupTab0")->hasActiveFocus());
        // At most five Tabs, stopping as soon as the add button has the focus. The back button
        // must not be met on the way, or a press of Space there would leave the screen.
        for (int i = 0; i < 5 && !item("roomAddButton")->hasActiveFocus(); ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(!item("backButton")->hasActiveFocus());
        }
        // Tells the loop's two endings apart: the button was reached, or the five Tabs ran out.
        QVERIFY(item("roomAddButton")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        // Keys go to whatever has the focus, so typing before the field has it would lose the
        // first letters.
        QTRY_VERIFY(item("setupNameField")->hasActiveFocus());
        ViewHarness::typeText(window, QStringLiteral("Op 7"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Op 7 added"));
        // The demo's eight rooms and the new one.
        QVERIFY(server->server().store().rooms().size() == 9);
        // The keyboard goes on from where it was: the next room is added the same way.
        QTRY_VERIFY(item("roomAddButton")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        QTRY_VERIFY(item("setupNameField")->hasActiveFocus());
        // Escape closes the dialog without saving, and the focus must return to the button that
        // opened it.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(dialogGone("setupEditDialog"));
        QTRY_VERIFY(item("roomAddButton")->hasActiveFocus());
    }

    // The sections from the keyboard: the arrow keys move to the next section and show it, up to
    // the last; Enter shows the focused one.
    void theArrowKeysAndEnterChooseASection() {
        openSetup();
        QTRY_VERIFY(item("setupTab0")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_VERIFY(item("alertTypeList") && item("alertTypeList")->isVisible());
        QVERIFY(item("setupTab1")->hasActiveFocus() && item("setupTab1")->property("checked").toBool());
        QVERIFY(!item("roomList")->isVisible());
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(window, Qt::Key_Right);
        QTRY_VERIFY(item("updateOfferForm")->isVisible());
        QVERIFY(item("setupTab4")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_VERIFY(item("deviceList")->isVisible());
        QVERIFY(item("setupTab3")->property("checked").toBool());
        QTest::keyClick(window, Qt::Key_Backtab); // the tabs are in the Tab order, unchosen
        QTRY_VERIFY(item("setupTab2")->hasActiveFocus());
        QVERIFY(!item("setupTab2")->property("checked").toBool());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("staffList")->isVisible());
        QVERIFY(item("setupTab2")->property("checked").toBool());
    }

    // A fresh server, no rooms, no staff: from the sign-in screen to a board with a room, by mouse
    // and keyboard.
    void aNewPracticeIsSetUpFromTheSignInScreen() {
        // Replaces the demo server that init made. The new one is built before the old one is
        // released, so both exist for a moment.
        server = std::make_unique<InProcessServer>(std::chrono::minutes(1),
                                                   [](mendora::server::ServerOptions &o) { o.demo = false; });
        QVERIFY2(server->started(), qPrintable(server->error()));
        // The code exists only while the practice has no administrator; further down it must be
        // empty once one is made.
        const QString code = server->server().setupCode();
        QVERIFY(!code.isEmpty());
        // Set before the window opens, so that it starts at the sign-in screen for this server and
        // does not ask for an address.
        Preferences::instance().setString(PrefKeys::serverUrl, server->baseUrl());
        window = harness.openMainWindow({1200, 760});
        QVERIFY(window);
        QTRY_VERIFY(item("setUpPracticeButton") && item("setUpPracticeButton")->isVisible());
        QVERIFY(item("roomNote")->isVisible()); // no rooms to choose from yet
        QVERIFY(!item("roomDropDown")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_new_practice"));

        ViewHarness::click(item("setUpPracticeButton"));
        // A QPointer turns null when its object is destroyed, which is how the test later sees
        // that the dialog is gone and not just hidden.
        const QPointer<QObject> dialog =
            item("signInScreen")->findChild<QObject *>(QStringLiteral("firstAdminDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(item("setupCodeField")->hasActiveFocus()); // the keyboard starts at the code
        // Typed through with Tab alone, which also pins the order of the fields: code, user name,
        // display name, PIN, PIN again.
        ViewHarness::typeText(window, QStringLiteral("WRONG-CODE-0000"));
        QTest::keyClick(window, Qt::Key_Tab);
        ViewHarness::typeText(window, QStringLiteral("drsmith"));
        QTest::keyClick(window, Qt::Key_Tab);
        ViewHarness::typeText(window, QStringLiteral("Dr. Smith"));
        QTest::keyClick(window, Qt::Key_Tab);
        ViewHarness::typeText(window, QStringLiteral("2468"));
        QTest::keyClick(window, Qt::Key_Tab);
        ViewHarness::typeText(window, QStringLiteral("2486"));
        QTRY_COMPARE(text("firstAdminPinProblem"), QStringLiteral("The two PINs differ."));
        // Two Backspaces turn "2486" into "24", and "68" then makes it "2468", equal to the first
        // PIN.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, QStringLiteral("68"));
        QTRY_VERIFY(!item("firstAdminPinProblem")->isVisible());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(text("firstAdminError"), QStringLiteral("Wrong setup code")); // the server's reason
        ViewHarness::saveScreenshot(window, QStringLiteral("sign_in_first_administrator"));
        // A wrong code must not leave a half-made account behind.
        QVERIFY(!server->server().store().userByName(QStringLiteral("drsmith")));

        // Only the code is typed again: the names and PINs must have survived the refusal for the
        // button to succeed.
        typeInto("setupCodeField", code.toLower()); // as read off the screen, in any case
        ViewHarness::click(item("firstAdminCreateButton"));
        // Made an administrator and signed in: the empty board says where rooms come from.
        QTRY_VERIFY(item("emptyBoardPanel") && item("emptyBoardPanel")->isVisible());
        const auto smith = server->server().store().userByName(QStringLiteral("drsmith"));
        QVERIFY(smith && smith->isAdmin && smith->displayName == QStringLiteral("Dr. Smith"));
        QVERIFY(!dialog); // gone with the sign-in screen, and the PIN typed in it
        QVERIFY(server->server().setupCode().isEmpty());
        QVERIFY(!item("connectingPanel")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("dashboard_no_rooms"));

        // The steps of openSetup are repeated by hand, because that helper signs in as the demo's
        // administrator and waits for the X-Ray row, and this server has neither.
        ViewHarness::click(item("emptyBoardSetupButton"));
        QTRY_VERIFY(item("practiceSetupScreen") && item("practiceSetupScreen")->isVisible());
        QTRY_VERIFY(setupController() && !setupController()->property("loading").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
        QVERIFY(item("roomEmpty")->isVisible()); // an empty list says what belongs in it
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_new_practice"));
        ViewHarness::click(item("roomAddButton"));
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        QTRY_VERIFY(item("setupNameField")->hasActiveFocus());
        ViewHarness::typeText(window, QStringLiteral("Op 1"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(text("setupSnack"), QStringLiteral("Op 1 added"));
        QVERIFY(!item("roomEmpty")->isVisible());
        QTRY_VERIFY(dialogGone("setupEditDialog")); // its fading barrier would take the click
        ViewHarness::click(item("backButton"));
        // The new room's card shows that the board behind the setup screen took the change without
        // a restart.
        QTRY_VERIFY(item("roomCard") && item("roomCard")->isVisible());
        QVERIFY(!item("emptyBoardPanel")->isVisible());
    }

    // Where the practice has an administrator, the sign-in screen offers no setup.
    void anAdministeredPracticeOffersNoSetup() {
        Preferences::instance().setString(PrefKeys::serverUrl, server->baseUrl());
        window = harness.openMainWindow({1200, 760});
        QVERIFY(window);
        // The rooms are awaited first; checked earlier, the setup card might be hidden only
        // because the server had not answered yet.
        QTRY_VERIFY(item("roomDropDown") && item("roomDropDown")->isVisible());
        QVERIFY(!item("newPracticeCard")->isVisible());
        QVERIFY(!item("roomNote")->isVisible());
    }

    // A member of staff signed in to a practice without rooms reads who adds them.
    void staffSeeWhoAddsTheRooms() {
        // A list of its own, so that deleting from the store does not disturb the loop. The full
        // name is needed because the client has a Room type too.
        const QList<mendora::server::Room> rooms = server->server().store().rooms();
        for (const mendora::server::Room &room : rooms)
            server->server().store().deleteRoom(room.id);
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_VERIFY(item("emptyBoardPanel") && item("emptyBoardPanel")->isVisible());
        QCOMPARE(
            text("emptyBoardText"),
            QStringLiteral(
                "An administrator adds the practice's rooms in Practice Setup. They appear here at once."));
        // Staff get the explanation without the button that an administrator is given on the same
        // panel.
        QVERIFY(!item("emptyBoardSetupButton")->isVisible());
    }

    void staffSeeNoPracticeSetup() {
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        // Waits for a live connection, so that the hidden button below reflects the signed-in user
        // and not a board still loading.
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QVERIFY(item("practiceSetupButton"));
        QVERIFY(!item("practiceSetupButton")->isVisible());
    }

    void inTheLightTheme() {
        // Chosen before the window opens, so the screens are built in the light palette from the
        // start.
        ThemeService::instance().setThemeById(QStringLiteral("light_modern"));
        openSetup();
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_rooms_light"));
        openTab("setupTab1");
        QTRY_VERIFY(item("alertTypeRow_Emergency") && item("alertTypeRow_Emergency")->isVisible());
        ViewHarness::click(item("alertTypeEdit_Emergency"));
        QTRY_VERIFY(dialogOpen("setupEditDialog"));
        ViewHarness::saveScreenshot(window, QStringLiteral("practice_setup_edit_alert_type_light"));
        // The joined list becomes the failure message, so a failing run names the controls that
        // lack a name.
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::click(item("setupCancelButton"));
        QTRY_VERIFY(dialogGone("setupEditDialog"));
        // Every other section in the light palette too, each with its controls named.
        const struct {
            // The tab to press, the item that proves its section is showing, and the name of the
            // screenshot.
            const char *tab, *shown, *picture;
        } sections[] = {{"setupTab1", "alertTypeRow_Emergency", "practice_setup_alert_types_light"},
                        {"setupTab2", "staffRow_Dr. Priya Patel", "practice_setup_staff_light"},
                        {"setupTab3", "devicesRefreshButton", "practice_setup_devices_light"},
                        {"setupTab4", "updateOfferForm", "practice_setup_client_update_light"}};
        for (const auto &section : sections) {
            // A screen reader's press on the tab, as a click does.
            QVERIFY(
                ViewHarness::accessibleAction(item(section.tab), QAccessibleActionInterface::pressAction()));
            // The tab's state, the section's item and a drawn frame are awaited in that order, so
            // the picture shows the new section. The first entry is the tab already open: pressing
            // it again must leave it checked.
            QTRY_VERIFY(item(section.tab)->property("checked").toBool());
            QTRY_VERIFY(item(section.shown) && item(section.shown)->isVisible());
            QVERIFY(ViewHarness::waitForFrame(window));
            ViewHarness::saveScreenshot(window, QString::fromLatin1(section.picture));
            QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                     qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output is included after it, where the full
// class is known.
MENDORA_TEST_MAIN(PracticeSetupViewTest)
#include "PracticeSetupViewTest.moc"
