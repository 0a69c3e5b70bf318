#include "AtSpiProbe.h"
#include "InProcessServer.h"
#include "LiveHub.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "ui/ThemeService.h"

/// The client through the AT-SPI bus itself, as a screen reader or voice control meets it: not
/// Qt's idea of its accessibility, but what reaches the bus.
class AtSpiViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;

    QObject *popup(const char *name) {
        return item("dashboardScreen")->findChild<QObject *>(QString::fromLatin1(name));
    }
    /// What the bus shows now, one "role<TAB>name<TAB>description" a line.
    QStringList shown() {
        const AtSpiProbe::Result tree = AtSpiProbe::run({QStringLiteral("tree")});
        return tree.exitCode == 0 ? tree.lines
                                  : QStringList{QStringLiteral("no tree: ") + tree.lines.join(u' ')};
    }
    /// The buttons the bus shows without a name.
    QStringList unnamedButtons() {
        QStringList out;
        for (const QString &line : shown())
            if (line.startsWith(u"push button\t\t") || line.startsWith(u"toggle button\t\t"))
                out << line;
        return out;
    }
    void openDashboard() {
        QVERIFY(!server->signInAs(QStringLiteral("drlee"), QStringLiteral("2222")).isEmpty());
        Preferences::instance().setString(PrefKeys::roomName, QStringLiteral("Op 2"));
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QVERIFY(ViewHarness::waitForFrame(window));
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
    }
    void cleanup() {
        delete window;
        window = nullptr;
        server.reset();
    }

    // Voice control fills the address field and presses Connect: the sign-in screen follows.
    void aFieldIsFilledAndConnectPressed() {
        MENDORA_REQUIRE_REAL_PART(AtSpiProbe::available(),
                                  "the AT-SPI bus and python3-pyatspi (run scripts/deps)");
        window = harness.openMainWindow();
        QVERIFY(window);
        QTRY_VERIFY(item("addressField") && item("addressField")->isVisible());
        const AtSpiProbe::Result set = AtSpiProbe::run(
            {QStringLiteral("set-text"), QStringLiteral("Server Address"), server->baseUrl()});
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.lines.value(0), server->baseUrl()); // what the bus reads back
        QCOMPARE(item("addressField")->property("text").toString(), server->baseUrl());
        QCOMPARE(AtSpiProbe::run({QStringLiteral("press"), QStringLiteral("Connect to Server")}).exitCode, 0);
        QTRY_VERIFY(item("signInScreen") && item("signInScreen")->isVisible());
        // The PIN set the same way: it goes in, and the bus reads back only its dots.
        QTRY_VERIFY(item("pinField") && item("pinField")->isVisible());
        const AtSpiProbe::Result pin =
            AtSpiProbe::run({QStringLiteral("set-text"), QStringLiteral("PIN"), QStringLiteral("2222")});
        QCOMPARE(pin.exitCode, 0);
        QCOMPARE(pin.lines.value(0), QStringLiteral("••••"));
        QCOMPARE(item("pinField")->property("text").toString(), QStringLiteral("2222"));
    }

    // The words of the update strip and of a colleague's chat line reach the bus, as notifications:
    // the chat line is announced politely as it appears.
    void stripsAndToastsAreRead() {
        MENDORA_REQUIRE_REAL_PART(AtSpiProbe::available(),
                                  "the AT-SPI bus and python3-pyatspi (run scripts/deps)");
        openDashboard();
        server->server().hub().broadcast(mendora::server::Json{
            {"event", "UPDATE_AVAILABLE"}, {"version", "7.6.0"}, {"notes", "Faster board"}});
        QTRY_VERIFY(item("updateStrip")->isVisible());
        const std::unique_ptr<QProcess> listener = AtSpiProbe::listenForAnnouncement(20);
        QVERIFY(listener);
        mendora::server::User maria = *server->server().store().userByName(QStringLiteral("maria"));
        server->server().postChat(maria, QStringLiteral("Op 2 is ready for you"), 0);
        QTRY_VERIFY(item("chatToast")->property("settled").toBool() && item("chatToast")->height() > 40);
        QCOMPARE(AtSpiProbe::heard(*listener),
                 QStringLiteral("notification\tMaria Gomez (Hygiene): Op 2 is ready for you"));
        const QStringList lines = shown();
        QVERIFY2(lines.contains(QStringLiteral("notification\tUpdate v7.6.0 available — Faster board. Update "
                                               "the Server first, then update this app.\t")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(
            lines.contains(QStringLiteral("notification\tMaria Gomez (Hygiene): Op 2 is ready for you\t")),
            qPrintable(lines.join(u'\n')));
    }

    // A failure's snack is announced at once (an alert) as it appears.
    void aFailureSnackIsAnnounced() {
        MENDORA_REQUIRE_REAL_PART(AtSpiProbe::available(),
                                  "the AT-SPI bus and python3-pyatspi (run scripts/deps)");
        openDashboard();
        const std::unique_ptr<QProcess> listener = AtSpiProbe::listenForAnnouncement(20);
        QVERIFY(listener);
        server->stop(); // the page will find no server
        QQuickItem *op1 = nullptr;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"roomCard" && i->property("name").toString() == u"Op 1")
                op1 = i;
        ViewHarness::click(op1);
        QTRY_VERIFY(popup("pageSheet")->property("opened").toBool());
        QQuickItem *doctor = nullptr;
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"pageTypeButton" && i->isVisible() &&
                i->property("text").toString() == u"Doctor Needed")
                doctor = i;
        QVERIFY(doctor);
        ViewHarness::click(doctor);
        QTRY_VERIFY(item("snackBar") && item("snackBar")->isVisible());
        QCOMPARE(AtSpiProbe::heard(*listener),
                 QStringLiteral("alert\t") + item("snackBar")->property("text").toString());
    }

    // A snack that reports no failure is announced politely: the snooze's note.
    void anInformingSnackIsAnnouncedPolitely() {
        MENDORA_REQUIRE_REAL_PART(AtSpiProbe::available(),
                                  "the AT-SPI bus and python3-pyatspi (run scripts/deps)");
        openDashboard();
        mendora::server::Store &store = server->server().store();
        const auto op1 = std::find_if(store.rooms().cbegin(), store.rooms().cend(),
                                      [](const mendora::server::Room &r) { return r.name == u"Op 1"; });
        QVERIFY(op1 != store.rooms().cend());
        server->server().raisePage(*op1, store.alertTypes().first());
        QTRY_VERIFY(ViewHarness::findText(window, QStringLiteral("Snooze")));
        const std::unique_ptr<QProcess> listener = AtSpiProbe::listenForAnnouncement(20);
        QVERIFY(listener);
        QCOMPARE(AtSpiProbe::run({QStringLiteral("press"), QStringLiteral("Snooze")}).exitCode, 0);
        QTRY_VERIFY(item("snackBar") && item("snackBar")->isVisible());
        QCOMPARE(AtSpiProbe::heard(*listener),
                 QStringLiteral("notification\tOp 1 snoozed for 5 min — alert stays visible"));
    }

    // Every button of the dialogs staff meet on the board has a name on the bus.
    void noDialogButtonIsUnnamed() {
        MENDORA_REQUIRE_REAL_PART(AtSpiProbe::available(),
                                  "the AT-SPI bus and python3-pyatspi (run scripts/deps)");
        openDashboard();
        QCOMPARE(unnamedButtons(), QStringList());
        // A title bar button answers a screen reader's press: My Profile opens, and the room this PC
        // stands in is read.
        QVERIFY(shown().contains(QStringLiteral("label\tThis PC stands in Op 2\t")));
        QCOMPARE(AtSpiProbe::run({QStringLiteral("press"), QStringLiteral("My Profile")}).exitCode, 0);
        QTRY_VERIFY(item("displayNameScreen") && item("displayNameScreen")->isVisible());
        ViewHarness::click(item("backButton"));
        QTRY_VERIFY(!item("displayNameScreen"));
        ViewHarness::click(item("broadcastButton"));
        QTRY_VERIFY(popup("broadcastDialog")->property("opened").toBool());
        QCOMPARE(unnamedButtons(), QStringList());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup("broadcastDialog")->property("visible").toBool());
        ViewHarness::click(item("switchServerButton"));
        QTRY_VERIFY(popup("switchServerDialog")->property("opened").toBool());
        QCOMPARE(unnamedButtons(), QStringList());
        ViewHarness::click(item("signOutButton"));
        QTRY_VERIFY(popup("switchUserDialog")->property("opened").toBool());
        const QStringList lines = shown();
        QVERIFY2(lines.contains(QStringLiteral("push button\tSign Out\t")), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(QStringLiteral("push button\tCancel\t")), qPrintable(lines.join(u'\n')));
        QCOMPARE(unnamedButtons(), QStringList());
    }
};

MENDORA_TEST_MAIN(AtSpiViewTest)
#include "AtSpiViewTest.moc"
