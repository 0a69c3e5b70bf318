#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/Preferences.h"
#include "core/Timings.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;

class ServerAddressViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;

    QString fieldText() { return item("addressField")->property("text").toString(); }
    QString errorText() { return item("errorText")->property("text").toString(); }
    bool errorShown() { return item("errorBox")->isVisible(); }

    /// Clicks into the field, selects what it holds and types over it.
    void typeAddress(const QString &text) {
        // The click gives the field the key focus. Select-all and Backspace then empty it; without
        // them the new text would be added to the old address.
        ViewHarness::click(item("addressField"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, text);
    }

    /// A fresh main window showing the server address screen, as start-up leaves it.
    void openScreen() {
        delete window;
        window = harness.openMainWindow();
        QVERIFY(window);
        QTRY_VERIFY(item("serverConfigScreen"));
    }

  private Q_SLOTS:
    // Runs before each test. A server_url left over from a successful probe would make the next
    // window connect at once and leave the address screen, as storedAddressPassesStraightThrough()
    // shows.
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Makes the probe of a silent server fail after 0.3 seconds, well inside the 5 second wait
        // of the test that uses one.
        harness.time().timings.probeDeadline = 300ms;
    }
    void cleanupTestCase() { delete window; }

    void firstRunShowsTheDefaultAddress() {
        openScreen();
        QCOMPARE(fieldText(), QStringLiteral("http://192.168.1.100:8000"));
        QVERIFY(!errorShown());
        QVERIFY(item("connectButton")->isEnabled());
        QVERIFY(item("autoDiscoverButton")->isEnabled());
        QQuickItem *logo = item("logo");               // from the build's decoded pixels, at its drawn size
        QCOMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(logo->property("sourceSize").toSize(), QSize(120, 120));
        // The column's gaps: logo, 20, title, subtitle, 40, field, 16, Auto-Discover, 12, Connect.
        const auto top = [](QQuickItem *i) { return i->mapToScene(QPointF(0, 0)).y(); };
        const auto bottom = [&](QQuickItem *i) { return top(i) + i->height(); };
        QCOMPARE(top(item("title")) - bottom(logo), 20.0);
        QCOMPARE(top(item("subtitle")), bottom(item("title")));
        QCOMPARE(top(item("addressField")) - bottom(item("subtitle")), 40.0);
        QCOMPARE(top(item("autoDiscoverButton")) - bottom(item("addressField")), 16.0);
        QCOMPARE(top(item("connectButton")) - bottom(item("autoDiscoverButton")), 12.0);
        // The title and the subtitle at their sizes and spacings.
        QCOMPARE(item("title")->property("pixelSize").toInt(), 34);
        QVERIFY(item("title")->property("bold").toBool());
        QCOMPARE(item("title")->property("letterSpacing").toReal(), 2.0);
        const QFont subtitle = item("subtitle")->property("font").value<QFont>();
        QCOMPARE(subtitle.pixelSize(), 13);
        QCOMPARE(subtitle.letterSpacing(), 1.5);
        QCOMPARE(item("subtitle")->property("color").value<QColor>(), ThemeService::instance().silverDim());
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_first_run"));
    }

    void refusedProbeShowsTheErrorBox() {
        FakeHttpServer server;
        server.answerWith(404);
        openScreen();
        typeAddress(server.baseUrl());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(errorShown());
        QCOMPARE(errorText(), QStringLiteral("Server returned 404"));
        QCOMPARE(server.requestLines().size(), 1);
        // An address is stored once its probe has succeeded. A refused one must leave the key
        // absent, or the next start would probe it.
        QVERIFY(!Preferences::instance().contains(QStringLiteral("server_url")));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_error"));
    }

    void whileConnectingButtonsAreDisabledAndEnterIsIgnored() {
        FakeHttpServer server;
        server.answerWith(0); // never answers
        openScreen();
        typeAddress(server.baseUrl());
        ViewHarness::click(item("connectButton"));
        // Waits until the request has reached the fake, so the probe is surely running when the
        // buttons are checked. No answer comes, so that state lasts until the 300 ms deadline.
        QTRY_COMPARE(server.requestLines().size(), 1);
        QVERIFY(!item("connectButton")->isEnabled());
        QVERIFY(!item("autoDiscoverButton")->isEnabled());
        QTest::keyClick(window, Qt::Key_Return);
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_connecting"));
        QTRY_VERIFY_WITH_TIMEOUT(errorShown(), 5000);
        QCOMPARE(server.requestLines().size(), 1); // Enter did not start a second probe
        QVERIFY(errorText().startsWith(QStringLiteral("Cannot reach server: ")));
        QVERIFY(item("connectButton")->isEnabled());
    }

    void autoDiscoverShowsTheTwoLineMessage() {
        openScreen();
        ViewHarness::click(item("autoDiscoverButton"));
        QTRY_VERIFY(errorShown());
        QCOMPARE(
            errorText(),
            QStringLiteral("No Mendora server found on this network.\nEnter the server address manually."));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_not_found"));
    }

    void workingAddressLeadsToSignIn() {
        FakeHttpServer server;
        openScreen();
        // Keyboard alone: the field has the focus from the start.
        QTRY_VERIFY(item("addressField")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        // The blanks and the slash are deliberate: " {base}/ " has to be passed on and stored as
        // {base}.
        ViewHarness::typeText(window, QStringLiteral(" ") + server.baseUrl() + QStringLiteral("/ "));
        // Key_Enter is the key on the number pad; the other tests here press Key_Return, so both
        // keys are covered.
        QTest::keyClick(window, Qt::Key_Enter);
        QTRY_VERIFY(item("signInScreen"));
        QTRY_VERIFY(!item("serverConfigScreen")); // replaced, not stacked
        QCOMPARE(item("signInScreen")->property("serverUrl").toString(), server.baseUrl());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")), server.baseUrl());
    }

    void anUpperCaseSchemeIsStoredInLowerCase() {
        FakeHttpServer server;
        openScreen();
        // Changes the scheme alone; host and port stay, so the fake still receives the probe.
        typeAddress(server.baseUrl().replace(QStringLiteral("http://"), QStringLiteral("HTTP://")));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("signInScreen"));
        // Stored so that the live channel's address becomes ws://, not an endless reconnect.
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")), server.baseUrl());
        QCOMPARE(item("signInScreen")->property("serverUrl").toString(), server.baseUrl());
    }

    void aScreenReaderCanReadSetAndConnect() {
        FakeHttpServer server;
        openScreen();
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        QAccessibleInterface *field = ViewHarness::accessible(item("addressField"));
        QVERIFY(field);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Server Address"));
        QCOMPARE(field->text(QAccessible::Value), QStringLiteral("http://192.168.1.100:8000"));
        // Text set through the editable-text interface (what AT-SPI's EditableText calls) goes in as
        // typed text does, and is what Connect probes.
        QAccessibleEditableTextInterface *editable = field->editableTextInterface();
        QVERIFY(editable);
        editable->replaceText(0, int(fieldText().size()), QStringLiteral("http://127.0.0.1"));
        QCOMPARE(fieldText(), QStringLiteral("http://127.0.0.1"));
        editable->insertText(int(fieldText().size()), server.baseUrl().mid(16)); // ":{port}"
        QCOMPARE(fieldText(), server.baseUrl());
        editable->deleteText(0, 7);
        QCOMPARE(fieldText(), server.baseUrl().mid(7));
        editable->insertText(0, QStringLiteral("http://"));
        QCOMPARE(fieldText(), server.baseUrl());
        // Windows UI Automation's Value pattern replaces the whole text, as typed.
        field->setText(QAccessible::Value, QStringLiteral("http://10.0.0.9:8000"));
        QCOMPARE(fieldText(), QStringLiteral("http://10.0.0.9:8000"));
        field->setText(QAccessible::Value, server.baseUrl());
        QCOMPARE(field->text(QAccessible::Value), server.baseUrl());
        QVERIFY(
            ViewHarness::accessibleAction(item("connectButton"), QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(item("signInScreen"));
        QCOMPARE(server.requestLines().value(0), QByteArray("GET /rooms HTTP/1.1"));
    }

    void storedAddressPassesStraightThrough() {
        FakeHttpServer server;
        // Has to be stored before the window opens, because the probe of a stored address belongs
        // to start-up.
        Preferences::instance().setString(QStringLiteral("server_url"), server.baseUrl());
        openScreen();
        QTRY_VERIFY(item("signInScreen"));
        // value(0) gives an empty array if no request came, so the test fails on the comparison
        // and not on a bad index.
        QCOMPARE(server.requestLines().value(0), QByteArray("GET /rooms HTTP/1.1")); // the probe
        QTRY_COMPARE(server.requestsTo("GET /users/list").size(), 1);                // sign-in loading
    }

    void lightPaletteScreenshot() {
        ThemeService::instance().setThemeById(QStringLiteral("solarized_light"));
        FakeHttpServer server;
        server.answerWith(503);
        openScreen();
        typeAddress(server.baseUrl());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(errorShown());
        QCOMPARE(errorText(), QStringLiteral("Server returned 503"));
        QTRY_COMPARE(window->color(), ThemeService::instance().bg()); // the colour change has settled
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_solarized_light"));
    }
};

MENDORA_TEST_MAIN(ServerAddressViewTest)
#include "ServerAddressViewTest.moc"
