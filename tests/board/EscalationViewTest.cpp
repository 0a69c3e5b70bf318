#include "InProcessServer.h"
#include "LiveHub.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "audio/PageAnnouncer.h"
#include "board/DashboardController.h"
#include "board/LiveChannel.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "platform/WindowService.h"
#include "shell/ShellController.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;

/// A page nobody answers, through the window against the reference server: the server's clock and
/// the board's move together by hand; what is heard is recorded where it would be played.
class EscalationViewTest : public ViewTest {
    Q_OBJECT

    /// What the dashboard asks to be heard.
    struct Heard : PageAnnouncer {
        QStringList tones, louder, spoken;
        int chimes = 0;
        Heard() { install(this); }
        void announce(const QString &type, const QString &room, QPointer<const QObject>) override {
            tones << type;
            spoken << type + QStringLiteral(", ") + room;
        }
        void announceEscalation(const QString &type, const QString &room, QPointer<const QObject>) override {
            louder << type;
            spoken << QStringLiteral("Still waiting: %1 in %2").arg(type, room);
        }
        void announceResponse(const QString &name, QPointer<const QObject>) override {
            ++chimes;
            spoken << QStringLiteral("%1 is on the way").arg(name);
        }
    };

    ViewHarness harness;
    std::shared_ptr<qint64> serverNow = std::make_shared<qint64>(0);
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<ShellController> shell;
    std::unique_ptr<Heard> heard;
    std::unique_ptr<BoardState> otherBoard;
    std::unique_ptr<LiveChannel> otherClient;
    qint64 op2 = -1;

    /// Both clocks on by this many seconds; the server looks at its open pages as its timer would.
    void after(int seconds) {
        *serverNow += seconds * 1000LL;
        harness.now() = harness.now().addSecs(seconds);
        server->server().checkEscalations();
    }
    /// Everything the server has sent so far has reached this board: a note it sends now shows.
    void settled(const QString &marker) {
        const mendora::server::Room room = *server->server().store().room(op2);
        server->server().setRoomNote(room, marker);
        QTRY_COMPARE(card(QStringLiteral("Op 2"))->property("note").toString(), marker);
    }
    QQuickItem *card(const QString &room) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"roomCard" && i->property("name").toString() == room)
                return i;
        return nullptr;
    }
    QQuickItem *tile(const QString &room) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"compactTile" && i->property("name").toString() == room && i->isVisible())
                return i;
        return nullptr;
    }
    static QString childText(QQuickItem *parent, const char *name) {
        for (QQuickItem *i : parent->findChildren<QQuickItem *>())
            if (i->objectName() == QLatin1String(name))
                return i->isVisible() ? i->property("text").toString() : QStringLiteral("(hidden)");
        return QStringLiteral("(none)");
    }
    void pageOp2(const char *type) {
        const mendora::server::Room room = *server->server().store().room(op2);
        for (const mendora::server::AlertType &t : server->server().store().alertTypes())
            if (t.label == QLatin1String(type))
                server->server().raisePage(room, t);
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        harness.time().timings.windowModeDelay = 10ms;
        harness.time().timings.alertToast = 1h; // the toast stays while the test looks at it
        *serverNow = harness.now().toMSecsSinceEpoch();
        shell = std::make_unique<ShellController>(harness.time());
        server =
            std::make_unique<InProcessServer>(1min, [clock = serverNow](mendora::server::ServerOptions &o) {
                o.clock = [clock] { return *clock; };
                o.escalationCheck = 1h; // the test looks when it moves the clock
            });
        QVERIFY2(server->started(), qPrintable(server->error()));
        for (const mendora::server::Room &r : server->server().store().rooms())
            if (r.name == u"Op 2")
                op2 = r.id;
        heard = std::make_unique<Heard>();
        QVERIFY(!server->signInAs(QStringLiteral("drlee"), QStringLiteral("2222")).isEmpty());
        Preferences::instance().setInt(PrefKeys::roomId, op2); // this PC stands in Op 2
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        WindowService::instance().setWindowFactory([w = window] { return w; });
        QCoro::waitFor(WindowService::instance().wsEnsureInitialized());
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        // A second PC with the same session, to see every board follow.
        otherBoard = std::make_unique<BoardState>();
        otherClient = std::make_unique<LiveChannel>(server->baseUrl(), *otherBoard);
        otherClient->setDeviceId(QStringLiteral("other-pc"));
        otherClient->connectLink();
        QTRY_COMPARE(otherBoard->rooms.size(), 8);
    }
    void cleanup() {
        otherClient.reset();
        otherBoard.reset();
        delete window;
        window = nullptr;
        heard.reset();
        server.reset();
        shell.reset();
    }

    // An Emergency nobody answers: overdue on every card after its 30 s, heard again louder once per
    // level, and over with Clear.
    void anUnansweredEmergencyIsRaisedUntilCleared() {
        pageOp2("Emergency");
        QTRY_VERIFY(card(QStringLiteral("Op 2"))->property("alerting").toBool());
        QCOMPARE(heard->tones, QStringList{"Emergency"});
        after(29);
        settled(QStringLiteral("after 29 s"));
        QVERIFY(heard->louder.isEmpty());
        QVERIFY(!card(QStringLiteral("Op 2"))->property("overdue").toBool());

        after(1);
        QTRY_COMPARE(heard->louder, QStringList{"Emergency"});
        QVERIFY(heard->spoken.contains(QStringLiteral("Still waiting: Emergency in Op 2")));
        QTRY_VERIFY(card(QStringLiteral("Op 2"))->property("overdue").toBool());
        QTRY_COMPARE(childText(card(QStringLiteral("Op 2")), "elapsedText"), QStringLiteral("OVERDUE 00:30"));
        QCOMPARE(text("alertToastType"), QStringLiteral("Still waiting: Emergency"));
        QCOMPARE(ViewHarness::accessible(item("alertToastMessage"))->text(QAccessible::Name),
                 QStringLiteral("Op 2: Still waiting: Emergency"));
        QVERIFY(card(QStringLiteral("Op 2"))->property("accessibleValue").toString().contains(u", overdue"));
        QTRY_COMPARE(otherBoard->activePage(op2)->escalationLevel, 1);
        QTRY_VERIFY(item("alertToast")->property("settled").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("escalation_overdue"));

        after(30);
        QTRY_COMPARE(heard->louder.size(), 2);
        after(30);
        QTRY_COMPARE(heard->louder.size(), 3);
        after(300); // three levels at most
        settled(QStringLiteral("after the third"));
        QCOMPARE(heard->louder.size(), 3);

        // Cleared here (by a screen reader's press): over on every board, and never raised again.
        QVERIFY(ViewHarness::accessibleAction(
            card(QStringLiteral("Op 2"))->findChild<QQuickItem *>(QStringLiteral("clearButton")),
            QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(!otherBoard->activePage(op2));
        after(600);
        settled(QStringLiteral("after the clear"));
        QCOMPARE(heard->louder.size(), 3);
        QVERIFY(!card(QStringLiteral("Op 2"))->property("alerting").toBool());
    }

    // "On my way" from the toast: every board says who is coming, the paging room's PC hears it, and
    // escalation holds off for the pause (3 minutes).
    void onMyWayFromTheToast() {
        pageOp2("Emergency");
        QTRY_VERIFY(item("alertToastOnMyWay") && item("alertToastOnMyWay")->isVisible());
        QTRY_VERIFY(item("alertToast")->property("settled").toBool()); // done sliding open
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(item("alertToastOnMyWay"));
        QTRY_COMPARE(childText(card(QStringLiteral("Op 2")), "respondersLine"),
                     QStringLiteral("Dr. James Lee on the way · %1").arg(harness.now().toString(u"HH:mm")));
        QTRY_COMPARE(otherBoard->activePage(op2)->responders.size(), 1);
        QCOMPARE(otherBoard->activePage(op2)->responders[0].displayName, QStringLiteral("Dr. James Lee"));
        QTRY_COMPARE(heard->chimes, 1); // this PC stands in Op 2
        QVERIFY(heard->spoken.contains(QStringLiteral("Dr. James Lee is on the way")));
        QVERIFY(!item("alertToast")->property("shown").toBool()); // answered: the toast goes
        QTRY_VERIFY(item("alertToast")->property("settled").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("escalation_on_my_way"));

        after(179);
        settled(QStringLiteral("during the pause"));
        QVERIFY(heard->louder.isEmpty());
        after(1);
        QTRY_COMPARE(heard->louder, QStringList{"Emergency"});
    }

    // The floating board's tile and the dock show both states, and the tile answers too.
    void theTileAndTheDockShowBothStates() {
        pageOp2("Emergency");
        after(30);
        QTRY_VERIFY(card(QStringLiteral("Op 2"))->property("overdue").toBool());

        ViewHarness::click(ViewHarness::allVisible(window, QStringLiteral("modeButton_floating")).value(0));
        QTRY_VERIFY(tile(QStringLiteral("Op 2")));
        QQuickItem *op2Tile = tile(QStringLiteral("Op 2"));
        QVERIFY(op2Tile->property("overdue").toBool());
        QTRY_COMPARE(childText(op2Tile, "tileElapsedText"), QStringLiteral("00:30"));
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(op2Tile->findChild<QQuickItem *>(QStringLiteral("tileOnMyWayButton")));
        QTRY_COMPARE(childText(op2Tile, "tileResponders"),
                     QStringLiteral("Dr. James Lee on the way · %1").arg(harness.now().toString(u"HH:mm")));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("floating_overdue_on_my_way"));

        ViewHarness::click(ViewHarness::allVisible(window, QStringLiteral("modeButton_docked")).value(0));
        QTRY_VERIFY(item("dockView") && item("dockView")->isVisible());
        QCOMPARE(item("dockView")->property("alertState").toString(),
                 QStringLiteral("Still waiting · Dr. James Lee on the way · %1")
                     .arg(harness.now().toString(u"HH:mm")));
        QVERIFY(ViewHarness::accessible(item("dockView"))
                    ->text(QAccessible::Description)
                    .endsWith(QStringLiteral(", Still waiting · Dr. James Lee on the way · %1")
                                  .arg(harness.now().toString(u"HH:mm"))));
    }

    // Against a server that neither escalates nor answers "On my way", nothing offers it.
    void noOnMyWayWithoutTheServersWord() {
        auto *dashboard = item("dashboardScreen")->findChild<DashboardController *>();
        QVERIFY(dashboard && dashboard->canRespond());
        Json init = server->server().initEvent();
        init.erase("features");
        server->server().hub().broadcast(init);
        QTRY_VERIFY(!dashboard->canRespond());
        pageOp2("Doctor Needed");
        QTRY_VERIFY(item("alertToast")->property("shown").toBool());
        QVERIFY(!item("alertToastOnMyWay")->isVisible());
        QVERIFY(!card(QStringLiteral("Op 2"))
                     ->findChild<QQuickItem *>(QStringLiteral("onMyWayButton"))
                     ->isVisible());
    }
};

MENDORA_TEST_MAIN(EscalationViewTest)
#include "EscalationViewTest.moc"
