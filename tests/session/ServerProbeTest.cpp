/*
 * Tests ServerConfigController without a window: how an address is cleaned, probed with GET
 * /rooms, stored and announced through serverReady, and how failures and automatic discovery end.
 * Each test creates its own fake server and controller; they share the preferences, which init()
 * clears, and one time context with short deadlines. A probe starts inside the call that asks for
 * it, so connecting() can be checked straight afterwards. The outcome comes later through the
 * event loop, so tests wait for connecting() to go off or for the outcome itself.
 */
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "core/Preferences.h"
#include "core/Timings.h"
#include "session/ServerAddress.h"
#include "session/ServerConfigController.h"

using namespace std::chrono_literals;

class ServerProbeTest : public QObject {
    Q_OBJECT
    Preferences &prefs = Preferences::instance();

    QString storedUrl() const {
        return prefs.getString(QStringLiteral("server_url"), QStringLiteral("<none>"));
    }

    // Controllers get a pointer to this member, so it has to outlive them; they are locals of the
    // tests. The 300 ms show up in the expected message as "0.3 seconds".
    TimeContext time = [] {
        TimeContext t;
        t.timings.probeDeadline = std::chrono::milliseconds(300);
        return t;
    }();

  private Q_SLOTS:
    void init() { clearPreferences(); }

    void firstRunShowsTheDefaultAndSendsNothing() {
        FakeHttpServer server;
        ServerConfigController controller;
        controller.setTimeContext(&time);
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        controller.start();
        QCOMPARE(controller.address(), QStringLiteral("http://192.168.1.100:8000"));
        // A probe begins before start() returns (it shows as connecting at once), so none began.
        QVERIFY(!controller.connecting());
        QCOMPARE(ready.count(), 0);
        QVERIFY(controller.error().isEmpty());
    }

    void storedAddressIsProbedAtOnce() {
        FakeHttpServer server;
        prefs.setString(QStringLiteral("server_url"), server.baseUrl());
        ServerConfigController controller;
        controller.setTimeContext(&time);
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        controller.start();
        QCOMPARE(controller.address(), server.baseUrl());
        // No event has been processed since start(), so this proves that the probe was begun
        // inside that call.
        QVERIFY(controller.connecting());
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), server.baseUrl());
        QCOMPARE(server.requestLines().value(0), QByteArray("GET /rooms HTTP/1.1"));
        QVERIFY(!controller.connecting());
    }

    // The rows use placeholders because the fake's address is not known until probeOutcomes() has
    // created the server. "{hostport}" stands for the same address without its scheme.
    void probeOutcomes_data() {
        QTest::addColumn<int>("status");    // what the fake answers; 0 = never
        QTest::addColumn<QString>("typed"); // {base} is replaced by the fake's address
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("error"); // exact, or a prefix ending in "…"
        QTest::newRow("200, blanks and slash stripped") << 200 << "  {base}/ " << true << "";
        QTest::newRow("404") << 404 << "{base}" << false << "Server returned 404";
        QTest::newRow("500") << 500 << "{base}" << false << "Server returned 500";
        QTest::newRow("never answers")
            << 0 << "{base}" << false << "Cannot reach server: Timed out: no answer within 0.3 seconds";
        // A single slash is taken off, so "{base}//" is stored as "{base}/" and still counts as a
        // success.
        QTest::newRow("two slashes keep one") << 200 << "{base}//" << true << "";
        QTest::newRow("no scheme") << 200 << "{hostport}" << false << "Cannot reach server: …";
        QTest::newRow("not an address") << 200 << "::::" << false << "Cannot reach server: …";
    }
    void probeOutcomes() {
        QFETCH(int, status);
        QFETCH(QString, typed);
        QFETCH(bool, succeeds);
        QFETCH(QString, error);
        FakeHttpServer server;
        server.answerWith(status);
        const QString base = server.baseUrl();
        typed.replace(QStringLiteral("{base}"), base).replace(QStringLiteral("{hostport}"), base.mid(7));

        ServerConfigController controller;

        controller.setTimeContext(&time);
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        QSignalSpy connecting(&controller, &ServerConfigController::connectingChanged);
        controller.setAddress(typed);
        controller.connectToServer();
        QVERIFY(controller.connecting());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 5000);
        // One change to on and one to off; a further signal would mean that the state flickered.
        QCOMPARE(connecting.count(), 2);

        if (succeeds) {
            // Works out the expected address from the typed one: "  {base}/ " is trimmed to
            // "{base}/" and loses its last character. A new succeeding row therefore has to end in
            // a slash too, apart from blanks.
            QString expected = typed.trimmed();
            expected.chop(1);
            QCOMPARE(ready.count(), 1);
            QCOMPARE(ready.at(0).at(0).toString(), expected);
            QCOMPARE(storedUrl(), expected);
            QVERIFY(controller.error().isEmpty());
        } else {
            QCOMPARE(ready.count(), 0);
            QCOMPARE(storedUrl(), QStringLiteral("<none>"));
            // The "…" marks a prefix and is cut off before comparing. The prefix has 21 characters
            // and the marker makes 22, so the size check asks for at least two characters of
            // description after it.
            if (error.endsWith(u'…')) {
                QVERIFY2(controller.error().startsWith(error.chopped(1)), qPrintable(controller.error()));
                QVERIFY(controller.error().size() > error.size()); // carries the client's own description
            } else {
                QCOMPARE(controller.error(), error);
            }
        }
    }

    void failedProbeKeepsTheStoredAddress() {
        FakeHttpServer server;
        server.answerWith(404);
        // Unlike the rows of probeOutcomes(), this starts with an address already stored, and a
        // 404 must neither remove nor change it.
        prefs.setString(QStringLiteral("server_url"), server.baseUrl());
        ServerConfigController controller;
        controller.setTimeContext(&time);
        controller.start();
        QTRY_VERIFY(!controller.connecting());
        QCOMPARE(controller.error(), QStringLiteral("Server returned 404"));
        QCOMPARE(controller.address(), server.baseUrl());
        QCOMPARE(storedUrl(), server.baseUrl());
    }

    void secondPressWhileConnectingIsIgnored() {
        FakeHttpServer server;
        server.answerWith(0);
        ServerConfigController controller;
        controller.setTimeContext(&time);
        controller.setAddress(server.baseUrl());
        controller.connectToServer();
        // This call and autoDiscover() come while the first probe runs. The single request and the
        // timeout message, instead of one about discovery, show that both were ignored.
        controller.connectToServer();
        controller.autoDiscover();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 5000);
        QCOMPARE(server.requestLines().size(), 1);
        QVERIFY(controller.error().startsWith(QStringLiteral("Cannot reach server: Timed out")));
    }

    void errorIsClearedWhenTheNextProbeStarts() {
        FakeHttpServer server;
        server.answerWith(404);
        ServerConfigController controller;
        controller.setTimeContext(&time);
        controller.setAddress(server.baseUrl());
        controller.connectToServer();
        QTRY_COMPARE(controller.error(), QStringLiteral("Server returned 404"));
        // A silent server keeps the second probe open, so the empty error can only come from its
        // start and not from its result.
        server.answerWith(0);
        controller.connectToServer();
        QVERIFY(controller.error().isEmpty());
        QVERIFY(controller.connecting());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 5000);
    }

    void resultIsDroppedWhenTheScreenHasGone() {
        FakeHttpServer server;
        server.answerWith(200);
        auto *controller = new ServerConfigController;
        controller->setAddress(server.baseUrl());
        QSignalSpy ready(controller, &ServerConfigController::serverReady);
        controller->connectToServer();
        // Nothing here may rely on the controller after this. The spy can still be read, and its
        // count is checked after the address has been stored, when the probe is known to have
        // succeeded.
        delete controller; // the screen is replaced while the probe runs
        QTRY_COMPARE(server.requestLines().size(), 1);
        // The successful probe still stores the address; nothing else happens and nothing crashes.
        QTRY_COMPARE(storedUrl(), server.baseUrl());
        QCOMPARE(ready.count(), 0);
    }

    void autoDiscover_data() {
        QTest::addColumn<QString>("hook"); // none | throws | address
        QTest::addColumn<QString>("error");
        // "builtin" matches no branch in autoDiscover(), so no hook is set and the controller's
        // own search runs, limited there to 200 ms.
        QTest::newRow("nothing answers on this network")
            << "builtin"
            << "No Mendora server found on this network.\nEnter the server address manually.";
        QTest::newRow("hook fails")
            << "throws"
            << "No Mendora server found on this network.\nEnter the server address manually.";
        QTest::newRow("hook finds the fake") << "address"
                                             << "";
        QTest::newRow("probe of found address breaks")
            << "breaks"
            << "Auto-discovery failed.\nEnter the server address manually.";
    }
    void autoDiscover() {
        QFETCH(QString, hook);
        QFETCH(QString, error);
        FakeHttpServer server;
        const QString base = server.baseUrl();
        ServerConfigController controller;
        ScopedValue window(time.timings.discoveryWindow, std::chrono::milliseconds(200));
        controller.setTimeContext(&time);
        controller.setAddress(QStringLiteral("typed"));
        if (hook == u"throws") {
            // The co_return is never reached, but it makes the lambda a coroutine. The exception
            // then travels in the task and appears where the task is awaited, not where the hook
            // is called.
            controller.setDiscoverHook([]() -> QCoro::Task<std::optional<QString>> {
                throw std::runtime_error("network search failed");
                co_return std::nullopt;
            });
        } else if (hook == u"address") {
            controller.setDiscoverHook([base]() -> QCoro::Task<std::optional<QString>> { co_return base; });
        } else if (hook == u"breaks") {
            // Found, but setting the field fails unexpectedly.
            controller.setDiscoverHook([&controller]() -> QCoro::Task<std::optional<QString>> {
                // Connected inside the hook, after the test has set "typed", so the first change
                // to throw is the one that puts the found address into the field. This ends in
                // "Auto-discovery failed", not in "No Mendora server found".
                QObject::connect(&controller, &ServerConfigController::addressChanged, &controller,
                                 [] { throw std::runtime_error("field gone"); });
                co_return QStringLiteral("http://127.0.0.1:1");
            });
        }
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        QSignalSpy connecting(&controller, &ServerConfigController::connectingChanged);
        controller.autoDiscover();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 5000);
        // At least two and not exactly two, because a found address is then probed, which may
        // switch the state again.
        QVERIFY(connecting.count() >= 2); // both buttons were disabled meanwhile
        QCOMPARE(controller.error(), error);
        if (hook == u"address") {
            QCOMPARE(controller.address(), base);
            QCOMPARE(ready.count(), 1);
        } else {
            QCOMPARE(ready.count(), 0);
        }
    }
};

MENDORA_TEST_MAIN(ServerProbeTest)
#include "ServerProbeTest.moc"
