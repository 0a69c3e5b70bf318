#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;
using mendora::server::ServerOptions;

/// "Auto-Discover Server" on a fresh profile, clicked through the window.
class DiscoveryViewTest : public QObject {
    Q_OBJECT
    ViewHarness harness;
    QQuickWindow *window = nullptr;

    QQuickItem *item(const char *name) { return ViewHarness::find(window, QString::fromLatin1(name)); }

    /// A fresh main window showing the server address screen, as start-up leaves it.
    void openScreen() {
        delete window;
        window = harness.openMainWindow();
        QVERIFY(window);
        QTRY_VERIFY(item("serverConfigScreen"));
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        harness.time().timings.discoveryWindow = 500ms;
    }
    void cleanup() {
        delete window;
        window = nullptr;
    }

    void demoServerIsFoundWithoutTyping() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) { o.serverName = QStringLiteral("Reception"); });
        QVERIFY(server.started());
        // The test's server is not on port 8000; the setting names its port as a practice's would.
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(server.server().port()));
        openScreen();
        ViewHarness::click(item("autoDiscoverButton"));
        QTRY_VERIFY(!item("autoDiscoverButton")->isEnabled()); // searching: both buttons wait
        QVERIFY(!item("connectButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        QCOMPARE(Preferences::instance().string(PrefKeys::serverUrl), server.baseUrl());
    }

    void severalServersArePicked() {
        InProcessServer reception(std::chrono::minutes(1), [](ServerOptions &o) { o.serverName = QStringLiteral("Reception"); });
        InProcessServer test(std::chrono::minutes(1), [](ServerOptions &o) { o.serverName = QStringLiteral("Test server"); });
        QVERIFY(reception.started() && test.started());
        Preferences::instance().setString(
            PrefKeys::discoveryPorts, QStringLiteral("%1,%2").arg(reception.server().port()).arg(test.server().port()));
        openScreen();
        ViewHarness::click(item("autoDiscoverButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item("serverPicker")->isVisible(), 5000);
        QVERIFY(ViewHarness::waitForFrame(window));
        QList<QQuickItem *> choices;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"serverChoice" && i->isVisible())
                choices << i;
        QCOMPARE(choices.size(), 2);
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(), qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_choose_server"));

        // Escape: none chosen, nothing shown, the screen as it was.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("serverPicker")->isVisible());
        QTRY_VERIFY(item("connectButton")->isEnabled());
        QVERIFY(!item("errorBox")->isVisible());

        // Again, and the test server is clicked: probed and on to sign-in.
        ViewHarness::click(item("autoDiscoverButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item("serverPicker")->isVisible(), 5000);
        QVERIFY(ViewHarness::waitForFrame(window));
        QQuickItem *testChoice = nullptr;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"serverChoice" && i->property("text").toString().startsWith(u"Test server"))
                testChoice = i;
        QVERIFY(testChoice);
        QCOMPARE(testChoice->property("text").toString(), QStringLiteral("Test server  —  ") + test.baseUrl());
        ViewHarness::click(testChoice);
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        QCOMPARE(Preferences::instance().string(PrefKeys::serverUrl), test.baseUrl());
    }
};

MENDORA_TEST_MAIN(DiscoveryViewTest)
#include "DiscoveryViewTest.moc"
