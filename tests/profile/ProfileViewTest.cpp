/*
 * Drives the profile screen from the keyboard and mouse, then reads the outcome from the screen's
 * texts, from Preferences and from the requests a fake HTTP server recorded. init() gives each
 * test cleared preferences and a fresh server; a test stores the user it needs before
 * openProfile(), because the field is expected to be filled by the time the screen is up.
 * typeAndSave() only starts a save. The tests therefore wait for the button's label or the
 * controller's saveFinished signal before checking what was stored or sent.
 */
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "profile/DisplayNameController.h"
#include "ui/ThemeService.h"

#include <QCoroTask>

using namespace std::chrono_literals;

/// My Profile through the window: opened from the title bar, the display name typed and saved.
class ProfileViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Made anew for each test, so routes and recorded requests don't carry over. It has to outlive
    // the window, which is opened on its base URL.
    std::unique_ptr<FakeHttpServer> server;

    // The controller is found as a child of the screen, so this may be called only after
    // openProfile(): without the screen, item() gives null.
    DisplayNameController *controller() {
        return item("displayNameScreen")->findChild<DisplayNameController *>();
    }

    /// The dashboard, then "My Profile" from its title bar.
    void openProfile() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("profileButton"));
        // The screen doesn't exist until the click has been handled, hence the null check before
        // isVisible() on every retry.
        QTRY_VERIFY(item("displayNameScreen") && item("displayNameScreen")->isVisible());
        QTRY_VERIFY(item("displayNameField")->hasActiveFocus());
    }

    /// Replaces the field's text from the keyboard and presses the button.
    void typeAndSave(const QString &name) {
        // The field opens already filled, so Ctrl+A and Backspace must come first; otherwise the
        // new name would be added to the old one.
        ViewHarness::click(item("displayNameField"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, name);
        ViewHarness::click(item("saveDisplayNameButton"));
    }

  private Q_SLOTS:
    void init() {
        // A name or user id left by the preceding test would prefill the field or cause a request
        // to be sent.
        clearPreferences();
        ThemeService::instance().load();
        // Long enough for a test to see "Saved!", yet well within the five seconds the QTRY_
        // macros wait by default for the label to change back.
        harness.time().timings.savedLook = 300ms;
        server = std::make_unique<FakeHttpServer>();
        // The server accepts by default; aRefusalIsShownAsOne() routes the same request again with
        // its own answer.
        server->route("PUT /users/7", 200, R"({"id":7})");
    }
    void cleanup() {
        // The window goes before the server it talks to, and the pointer is cleared so that
        // nothing reaches the deleted window.
        delete window;
        window = nullptr;
        server.reset();
        // Removed after every test, including those that wrote no token, so a session can't leak
        // into the next one. The removal is a coroutine and has to be waited for.
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
    }

    void opensWithWhatSignInStored_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("displayName"); // null: none stored
        QTest::addColumn<QString>("shownUser");
        QTest::addColumn<QString>("field");
        QTest::newRow("display name stored") << "drpatel"
                                             << "Dr. Priya Patel"
                                             << "drpatel"
                                             << "Dr. Priya Patel";
        QTest::newRow("none stored: the user name") << "drpatel" << QString() << "drpatel"
                                                    << "drpatel";
        QTest::newRow("nobody signed in") << QString() << QString() << "(not set)"
                                          << "";
    }
    void opensWithWhatSignInStored() {
        QFETCH(QString, userName);
        QFETCH(QString, displayName);
        QFETCH(QString, shownUser);
        QFETCH(QString, field);
        // A null string leaves the preference unwritten, which differs from storing an empty one.
        // With "drpatel" and a null display name, the field falls back to "drpatel".
        if (!userName.isNull())
            Preferences::instance().setString(PrefKeys::username, userName);
        if (!displayName.isNull())
            Preferences::instance().setString(PrefKeys::displayName, displayName);
        openProfile();
        QCOMPARE(text("userNameText"), shownUser);
        QCOMPARE(text("displayNameField"), field);
        QCOMPARE(text("saveDisplayNameLabel"), QStringLiteral("Save Display Name"));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        if (QTest::currentDataTag() == QByteArray("display name stored"))
            ViewHarness::saveScreenshot(window, QStringLiteral("profile_idle"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
        // The back arrow returns to the board.
        ViewHarness::click(item("backButton"));
        // The screen must be gone from the window, not merely hidden.
        QTRY_VERIFY(!item("displayNameScreen"));
        QVERIFY(item("dashboardScreen")->isVisible());
    }

    void savingStoresTrimmedAndSendsForAKnownUser() {
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("drpatel"));
        // The id becomes part of the request's path: 7 gives PUT /users/7, the route set up in
        // init().
        Preferences::instance().setInt(PrefKeys::userId, 7);
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-7")));
        openProfile();
        typeAndSave(QStringLiteral("  Dr. Patel  "));
        // A refused save never shows "Saved!", so once this label appears the server has answered
        // and its record of the request can be read.
        QTRY_COMPARE(text("saveDisplayNameLabel"), QStringLiteral("Saved!"));
        QVERIFY(ViewHarness::findText(window, QStringLiteral("Display name saved")));
        ViewHarness::saveScreenshot(window, QStringLiteral("profile_saved"));
        QCOMPARE(Preferences::instance().getString(PrefKeys::displayName), QStringLiteral("Dr. Patel"));
        const auto puts = server->requestsTo("PUT /users/7");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().body, QByteArray(R"({"display_name":"Dr. Patel"})"));
        QCOMPARE(puts.first().headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(puts.first().headers.value("x-md-session"), QByteArray("tok-7"));
        // "Saved!" lasts its time, then the button is as before.
        QTRY_COMPARE(text("saveDisplayNameLabel"), QStringLiteral("Save Display Name"));
    }

    void withoutAUserIdNothingIsSent_data() {
        QTest::addColumn<qint64>("userId"); // -1: none stored
        QTest::newRow("no id") << qint64(-1);
        QTest::newRow("id 0") << qint64(0);
    }
    void withoutAUserIdNothingIsSent() {
        QFETCH(qint64, userId);
        // The -1 row writes nothing while the 0 row stores a real 0; both must count as having no
        // user to update.
        if (userId >= 0)
            Preferences::instance().setInt(PrefKeys::userId, userId);
        openProfile();
        // The spy can be attached only once the screen has made its controller, and must be in
        // place before the click or the signal could be missed.
        QSignalSpy finished(controller(), &DisplayNameController::saveFinished);
        typeAndSave(QStringLiteral("Front Desk Team"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(Preferences::instance().getString(PrefKeys::displayName), QStringLiteral("Front Desk Team"));
        QCOMPARE(text("saveDisplayNameLabel"), QStringLiteral("Saved!"));
        // The dashboard shares this server and may send requests of its own, so only targets under
        // /users/ are ruled out.
        for (const auto &r : server->requests())
            QVERIFY2(!r.target.startsWith("/users/"), r.target.constData());
    }

    void aRefusalIsShownAsOne_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the server's reason")
            << 400 << QByteArray("{\"detail\":\"\\\"display_name\\\" needs 1 to 60 characters\"}")
            << "Saved on this PC; the server refused it: \"display_name\" needs 1 to 60 characters";
        // An empty JSON object has no "detail", so the notice falls back to the status number.
        QTest::newRow("renaming someone else")
            << 403 << QByteArray("{}") << "Saved on this PC; the server refused it: 403";
        // Here the "detail" text is not shown: a 401 gets its own wording, which tells the user to
        // sign in again.
        QTest::newRow("an expired session")
            << 401 << QByteArray(R"({"detail":"Sign in first"})")
            << "Saved on this PC; your session has expired: sign in again to change it for the others.";
        QTest::newRow("no answer")
            << 0 << QByteArray()
            << "Saved on this PC; the server could not be reached, so the others still see "
               "the old name.";
    }
    void aRefusalIsShownAsOne() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        const auto deadline = harness.time().timings.profileDeadline;
        // Shortened so that the row without an answer gives up quickly; the former value is put
        // back once the save has finished.
        harness.time().timings.profileDeadline = 300ms;
        server->route("PUT /users/7", status, body);
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("drpatel"));
        Preferences::instance().setInt(PrefKeys::userId, 7);
        openProfile();
        QSignalSpy finished(controller(), &DisplayNameController::saveFinished);
        typeAndSave(QStringLiteral("Dr. Patel"));
        QTRY_COMPARE(finished.size(), 1);
        harness.time().timings.profileDeadline = deadline;
        QTRY_VERIFY(ViewHarness::findText(window, notice));
        QCOMPARE(text("saveDisplayNameLabel"), QStringLiteral("Save Display Name")); // never "Saved!"
        // The name is kept locally even when the server refuses it, as the notice says.
        QCOMPARE(Preferences::instance().getString(PrefKeys::displayName), QStringLiteral("Dr. Patel"));
        if (status == 400)
            ViewHarness::saveScreenshot(window, QStringLiteral("profile_refused"));
    }

    void theFieldTakesNoMoreThanTheServerDoes() {
        openProfile();
        ViewHarness::click(item("displayNameField"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        // One character over the limit: 61 are typed and the field must hold 60.
        ViewHarness::typeText(window, QString(61, QLatin1Char('n')));
        QCOMPARE(text("displayNameField"), QString(60, QLatin1Char('n'))); // the 61st is not taken
    }

    void aBlankNameIsRefused() {
        Preferences::instance().setString(PrefKeys::displayName, QStringLiteral("Dr. Lee"));
        // With an id stored, a save would normally be sent, so the missing PUT can only come from
        // the blank name.
        Preferences::instance().setInt(PrefKeys::userId, 7);
        openProfile();
        QSignalSpy finished(controller(), &DisplayNameController::saveFinished);
        typeAndSave(QStringLiteral("   "));
        // saveFinished also fires for a refused name: it says that the attempt is over, not that
        // it succeeded.
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(ViewHarness::findText(window, QStringLiteral("Display name cannot be empty")));
        QCOMPARE(Preferences::instance().getString(PrefKeys::displayName), QStringLiteral("Dr. Lee"));
        QCOMPARE(text("saveDisplayNameLabel"), QStringLiteral("Save Display Name"));
        QVERIFY(server->requestsTo("PUT /users/7").isEmpty());
    }
};

// The .moc included below holds the meta-object code that Q_OBJECT needs for a class defined in a
// .cpp file.
MENDORA_TEST_MAIN(ProfileViewTest)
#include "ProfileViewTest.moc"
