/*
 * Runs BridgeController against a fake local HTTP server and checks the parsed status and
 * schedule, the JSON body built from the settings form, and the outcome of loading, saving and
 * testing. The first tests call the plain data types directly with JSON text; the later ones open
 * a controller, change the server's routes and wait for its finished signals. The server and the
 * session token are set up anew before each test, so request counts start at zero. A route has to
 * be changed before the action that requests it, and a signal spy has to exist before the signal
 * it should catch.
 */
#include "BridgeFixtures.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "bridge/BridgeController.h"
#include "core/PrefKeys.h"
#include "core/SecretStore.h"
#include "net/HttpClient.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTcpServer>

using namespace BridgeData;

namespace {
// Collects one role's text from each row, top to bottom, so a whole column can be compared with a
// list at once. The role number is looked up by its name; a name the model doesn't have gives 0,
// which is Qt's display role, so a misspelt name shows up as wrong text and not as an error.
QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    QStringList out;
    const int r = model->roleNames().key(role);
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Shortens the inline JSON of the tests; it goes through the same parser that reads the recorded
// request bodies below.
Json parsed(const QByteArray &body) {
    return parseJsonBody(body);
}

/// An address where nothing listens: connections are refused at once.
QString deadAddress() {
    // Listening without a port number lets the system pick a free one. The port must be read
    // before close(), since a server that isn't listening reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
} // namespace

/// The OpenDental Bridge screen's data and controller: the status and schedule as read from the
/// server, the settings body sent back, and the requests with all their outcomes.
class BridgeTest : public QObject {
    Q_OBJECT
    TimeContext time;
    // Replaced in init() and destroyed in cleanup(). makeController() takes its base URL from
    // here, so it can be called only between the two.
    std::unique_ptr<FakeHttpServer> server;

    // Builds a controller that hasn't asked for anything yet; the caller starts it with open() or
    // another request. An empty url means the fake server, while deadAddress() is passed to test a
    // server that can't be reached.
    std::unique_ptr<BridgeController> makeController(const QString &url = QString()) {
        auto bridge = std::make_unique<BridgeController>();
        bridge->setTimeContext(&time);
        bridge->setServerUrl(url.isEmpty() ? server->baseUrl() : url);
        // The testers watch both list models for as long as the controller lives and fail the
        // running test if a model breaks Qt's rules, for example by changing rows without
        // announcing it. The controller is their parent, so they are deleted with it.
        new QAbstractItemModelTester(bridge->appointments(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, bridge.get());
        new QAbstractItemModelTester(bridge->operatoryRows(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, bridge.get());
        return bridge;
    }
    /// Opens the screen's controller and waits until the status (and a schedule it asks for) has come.
    std::unique_ptr<BridgeController> opened() {
        // The spy is made before open() so that the answer can't be missed. A timeout gives a null
        // pointer, which is why callers check the result before using it.
        auto bridge = makeController();
        QSignalSpy status(bridge.get(), &BridgeController::statusFinished);
        bridge->open();
        if (!status.wait(5000))
            return nullptr;
        // The schedule is requested only after a status that says connected, so waiting for it in
        // the other states would run into the timeout. This second spy is still in time because
        // the schedule's answer needs another round trip through the event loop.
        if (bridge->dbConnected()) {
            QSignalSpy today(bridge.get(), &BridgeController::todayFinished);
            if (!today.wait(5000))
                return nullptr;
        }
        return bridge;
    }
    // Counts since init(), so the requests made by opened() are included: after opening a
    // connected bridge, the status and the schedule each stand at 1.
    qsizetype requests(const QByteArray &route) const { return server->requestsTo(route).size(); }
    // Writes a row through the model's roles, as an editing view would, and reads it back. A
    // failed QCOMPARE here is recorded but returns only from this helper, so the calling test runs
    // on.
    static void setRow(BridgeController *bridge, int row, const QString &number, const QString &room) {
        OperatoryRowModel *rows = bridge->operatoryRows();
        rows->setData(rows->index(row), number, OperatoryRowModel::NumberRole);
        rows->setData(rows->index(row), room, OperatoryRowModel::RoomRole);
        QCOMPARE(rows->index(row).data(OperatoryRowModel::NumberRole).toString(), number);
        QCOMPARE(rows->index(row).data(OperatoryRowModel::RoomRole).toString(), room);
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        // The write is asynchronous. Waiting for it ensures the token is stored before a
        // controller sends a request; the save and connection tests expect it back in the
        // x-md-session header.
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-7")));
        // Short deadlines let the cases where the server never answers end after 400 ms, well
        // inside the 5000 ms the spies wait.
        time.timings.bridgeStatusDeadline = std::chrono::milliseconds(400);
        time.timings.bridgeDeadline = std::chrono::milliseconds(400);
        server = std::make_unique<FakeHttpServer>();
        // The starting point is a connected bridge with a schedule. A test for another state
        // replaces just the route it is about.
        server->route("GET /od_bridge/status", 200, kConnectedStatus);
        server->route("GET /od_bridge/today", 200, kTodaySchedule);
    }
    // Controllers are locals of the test functions, so they are gone before the server they talk
    // to is destroyed.
    void cleanup() { server.reset(); }

    // ---- reading the server's answers ----

    void statusDefaultsAndValues() {
        // An empty object is a valid status: each missing field takes its default. The defaults
        // differ between the switches, with auto-alert off but show provider and auto-clear on.
        const BridgeStatus empty = BridgeStatus::fromJson(Json::object());
        QVERIFY(!empty.configured);
        QVERIFY(!empty.dbConnected);
        QCOMPARE(empty.database, QStringLiteral("opendental"));
        QCOMPARE(empty.pollInterval, 5);
        QVERIFY(empty.showProvider && !empty.autoAlertOnSeated && empty.autoClearOnComplete);
        QVERIFY(empty.operatoryMap.isEmpty());

        // Nulls take the defaults too; the map keeps the server's order and turns values into text.
        const BridgeStatus nulls =
            BridgeStatus::fromJson(parsed(R"({"host": null, "database": null, "show_provider": null,
                                                                     "operatory_map": {"9": "Lab", "3": "Op 1", "7": 2}})"));
        QCOMPARE(nulls.database, QStringLiteral("opendental"));
        QVERIFY(nulls.showProvider);
        // The order 9, 3, 7 is neither numeric nor alphabetical, so this comparison also fails if
        // the map gets sorted on the way. The number 2 becomes the text "2".
        QCOMPARE(nulls.operatoryMap, (OperatoryMap{{"9", "Lab"}, {"3", "Op 1"}, {"7", "2"}}));

        // The fixture's three switches are the opposite of the defaults and its interval is 10
        // instead of 5, so a field that was skipped by the reader would be noticed.
        const BridgeStatus full = BridgeStatus::fromJson(parsed(kConnectedStatus));
        QVERIFY(full.configured && full.dbConnected);
        QCOMPARE(full.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(full.pollInterval, 10);
        QVERIFY(!full.showProvider && full.autoAlertOnSeated && !full.autoClearOnComplete);
    }

    // Each row has one thing of the wrong type. A missing or null field is filled with a default,
    // but a wrong type must throw, even when the rest of the object is fine, as with "configured"
    // in the first row.
    void statusOfTheWrongTypeIsRefusedWhole_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("db_connected as text")
            << QByteArray(R"({"configured": true, "db_connected": "true"})");
        // The interval is a whole number of seconds; 5.5 is refused, not rounded or cut to 5.
        QTest::newRow("poll_interval with a fraction") << QByteArray(R"({"poll_interval": 5.5})");
        QTest::newRow("host a number") << QByteArray(R"({"host": 10})");
        QTest::newRow("operatory_map a list") << QByteArray(R"({"operatory_map": ["Op 1"]})");
        // The list's only element would be a valid status by itself, but the reader must not
        // unwrap it.
        QTest::newRow("not an object") << QByteArray(R"([{"configured": true}])");
    }
    void statusOfTheWrongTypeIsRefusedWhole() {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(WireError, BridgeStatus::fromJson(parsed(body)));
    }

    void scheduleReadInOrder() {
        // The appointments are checked by position because the reader keeps the server's order.
        const TodaySchedule today = TodaySchedule::fromJson(parsed(kTodaySchedule));
        QCOMPARE(today.date, QStringLiteral("2026-03-02"));
        QCOMPARE(today.appointments.size(), 3);
        QCOMPARE(today.appointments.at(1).patientName, QStringLiteral("Alan Turing"));
        QCOMPARE(today.appointments.at(1).statusCode, 2);
        QCOMPARE(today.appointments.at(2).roomName, QStringLiteral("2"));

        // A null list counts as no appointments, and a missing date gives an empty text. Neither
        // is an error.
        const TodaySchedule none = TodaySchedule::fromJson(parsed(R"({"appointments": null})"));
        QVERIFY(none.appointments.isEmpty());
        QCOMPARE(none.date, QString());
        QCOMPARE(Appointment::fromJson(Json::object()).statusCode, 0);

        // The type check reaches into the list: one bad field in one appointment makes the whole
        // schedule throw, so no partly read schedule can come out. The cases cover a text where a
        // number belongs, an object in place of the list, a numeric date and a list element that
        // isn't an object.
        for (const char *wrong :
             {R"({"appointments": [{"apt_num": "11"}]})", R"({"appointments": [{"status_code": "2"}]})",
              R"({"appointments": {"a": 1}})", R"({"date": 20260302})", R"({"appointments": [3]})"})
            QVERIFY_THROWS_EXCEPTION(WireError, TodaySchedule::fromJson(parsed(wrong)));
    }

    // A readable time is shown on a 12-hour clock: hour 0 becomes 12 AM, hour 12 stays 12 PM and
    // hour 13 becomes 1 PM. When the date can't be read, the fallback depends on the length of the
    // text.
    void formattedTime_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("just after midnight") << "2026-03-02T00:07:00"
                                             << "12:07 AM";
        QTest::newRow("afternoon, blank between") << "2026-03-02 13:30:00"
                                                  << "1:30 PM";
        QTest::newRow("noon") << "2026-03-02T12:00:00"
                              << "12:00 PM";
        QTest::newRow("morning with fraction") << "2026-03-02T09:05:00.250"
                                               << "9:05 AM";
        // The written clock time is what counts. Converting 23:59+05:00 to UTC would show 6:59 PM,
        // which would be wrong for the practice's schedule.
        QTest::newRow("a zone moves nothing") << "2026-03-02T23:59:00+05:00"
                                              << "11:59 PM";
        QTest::newRow("UTC as written") << "2026-03-02T08:15:00Z"
                                        << "8:15 AM";
        // Month 13 and day 45 don't exist, so the text can't be parsed. The five characters after
        // the first eleven are taken as they stand, giving "10:20" without AM or PM.
        QTest::newRow("unreadable, long: its hours and minutes") << "2026-13-45 10:20:00"
                                                                 << "10:20";
        // This text has 17 characters: ten for the date, a blank and six for "07:45:". That length
        // is still enough for the hours and minutes to be cut out.
        QTest::newRow("unreadable, exactly 17") << "0000-00-00 07:45:"
                                                << "07:45";
        QTest::newRow("unreadable, short: as it is") << "soon"
                                                     << "soon";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Only aptDatetime is set, since the shown time depends on nothing else in the appointment.
    void formattedTime() {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        Appointment a;
        a.aptDatetime = written;
        QCOMPARE(a.formattedTime(), shown);
    }

    // ---- the settings body ----

    void configBodyKeysTrimmingAndTheOperatoryMap() {
        // Blanks around the text fields are removed, but not those of the password, where a blank
        // may be part of the secret. The port is typed as text and sent as a number.
        ConfigForm form;
        form.host = QStringLiteral("  192.168.1.20 ");
        form.port = QStringLiteral(" 3307 ");
        form.user = QStringLiteral(" od_reader\t");
        form.password = QStringLiteral("  s3cret ");
        form.database = QStringLiteral(" opendental ");
        form.autoAlertOnSeated = true;
        // Four rows leave one entry. The row without a number and the row whose room is only
        // blanks are dropped; " 3" trims to "3", the same key as the first row, and the later room
        // "Op 3" replaces "Op 1".
        form.operatoryRows = {{"3", "Op 1"}, {"", "Op 2"}, {"5", "  "}, {" 3", "Op 3 "}};
        const Json body = buildConfigBody(form);
        // Comparing the dumped text instead of single fields also pins the order of the keys and
        // shows that nothing else is sent. Fields not set above appear with the form's defaults,
        // such as a poll interval of 5.
        QCOMPARE(
            QString::fromStdString(body.dump()),
            QStringLiteral(
                R"({"host":"192.168.1.20","port":3307,"user":"od_reader","password":"  s3cret ",)"
                R"("database":"opendental","poll_interval":5,"show_provider":true,"auto_alert_on_seated":true,)"
                R"("auto_clear_on_complete":true,"tls":false,"tls_ca":"","tls_verify_host":true,)"
                R"("operatory_map":{"3":"Op 3"}})"));
    }

    // Text that isn't a whole number falls back to 3306 without an error. "33o6" contains the
    // letter o, and "3306.5" is not cut down to its whole part by design of the same rule: it
    // simply fails to read as an integer.
    void configBodyPort_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::newRow("digits") << "3310" << 3310;
        QTest::newRow("blank") << "" << 3306;
        QTest::newRow("letters") << "33o6" << 3306;
        QTest::newRow("a fraction") << "3306.5" << 3306;
    }
    void configBodyPort() {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        ConfigForm form;
        form.port = typed;
        QCOMPARE(buildConfigBody(form)["port"].get<int>(), sent);
    }

    // A status replaces what the server knows and leaves the rest. It carries no user and no
    // password, so the typed ones stay, while the unsaved operatory row is replaced by the
    // server's three.
    void formFilledFromEachStatus() {
        ConfigForm form;
        form.user = QStringLiteral("od_reader");
        form.password = QStringLiteral("typed");
        form.port = QStringLiteral("3310");
        form.operatoryRows = {{"9", "unsaved"}};
        form.fillFrom(BridgeStatus::fromJson(parsed(kConnectedStatus)));
        QCOMPARE(form.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(form.port, QStringLiteral("3306")); // the status carries no port
        QCOMPARE(form.user, QStringLiteral("od_reader"));
        QCOMPARE(form.password, QStringLiteral("typed"));
        QVERIFY(!form.showProvider && form.autoAlertOnSeated && !form.autoClearOnComplete);
        QCOMPARE(form.operatoryRows.size(), 3);
        // The rows follow the order of the status map, and the room sent as the number 2 arrives
        // as text.
        QCOMPARE(form.operatoryRows.at(1).number, QStringLiteral("7"));
        QCOMPARE(form.operatoryRows.at(1).room, QStringLiteral("2"));

        // An empty host or database in the status leaves the typed text.
        form.host = QStringLiteral("typed-host");
        // The host and database are kept when the status has them empty, but the operatory rows
        // have no such rule: a status without a map empties the list.
        form.fillFrom(BridgeStatus::fromJson(parsed(R"({"host": "", "database": ""})")));
        QCOMPARE(form.host, QStringLiteral("typed-host"));
        QCOMPARE(form.database, QStringLiteral("opendental"));
        QVERIFY(form.operatoryRows.isEmpty());
    }

    // ---- the status and the schedule from the server ----

    void notConfiguredAsksForNoSchedule() {
        // With "{}" the status takes its defaults, so configured is false. opened() then doesn't
        // wait for a schedule, and the count of 0 below confirms that none was requested.
        server->route("GET /od_bridge/status", 200, "{}");
        auto bridge = opened();
        QVERIFY(bridge);
        QCOMPARE(bridge->connection(), QStringLiteral("notConfigured"));
        QCOMPARE(bridge->connectionText(), QStringLiteral("Not Configured"));
        QVERIFY(bridge->detailLines().isEmpty());
        QVERIFY(!bridge->loading());
        QCOMPARE(requests("GET /od_bridge/status"), 1);
        QCOMPARE(requests("GET /od_bridge/today"), 0);
    }

    void connectedShowsItsLinesAndTodaysSchedule() {
        auto bridge = opened();
        QVERIFY(bridge);
        QCOMPARE(bridge->connectionText(), QStringLiteral("Connected to OpenDental"));
        QStringList lines;
        // Each detail line is a map with a key and a value; joining them lets the wording and the
        // order be compared in one go.
        for (const QVariant &line : bridge->detailLines())
            lines << line.toMap().value("key").toString() + "=" + line.toMap().value("value").toString();
        QCOMPARE(lines,
                 (QStringList{"Host=10.0.0.5 / opendental", "Poll interval=10s", "Link=Not encrypted",
                              "Auto-alert on seated=Yes", "Auto-clear on complete=No", "Show provider=No"}));
        QCOMPARE(bridge->scheduleHeading(), QStringLiteral("Today's Schedule  (2026-03-02)"));
        QCOMPARE(column(bridge->appointments(), "patientName"),
                 (QStringList{"Ada Lovelace", "Alan Turing", "Grace Hopper"}));
        // The third appointment has the earliest time and still comes last: the list shows the
        // server's order and doesn't sort by time.
        QCOMPARE(column(bridge->appointments(), "time"), (QStringList{"8:00 AM", "1:30 PM", "12:07 AM"}));
        QCOMPARE(column(bridge->appointments(), "look"), (QStringList{"done", "seated", "waiting"}));
        // The form took the status.
        QCOMPARE(bridge->host(), QStringLiteral("10.0.0.5"));
        // Opening fills the settings form from the same status, so the Configure tab starts with
        // the server's operatory rooms.
        QCOMPARE(column(bridge->operatoryRows(), "room"), (QStringList{"Op 1", "2", "Hygiene"}));
    }

    // The text in the first column takes the place of "simulated": false in the connected fixture.
    // A simulated database has no link to describe, so an empty expected line stands for no Link
    // entry.
    void theLinkLineSaysWhetherTheDatabaseLinkIsEncrypted_data() {
        QTest::addColumn<QByteArray>("instead");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QByteArray(R"("simulated": false, "db_encrypted": false)")
                               << "Link=Not encrypted";
        QTest::newRow("TLS") << QByteArray(R"("simulated": false, "db_encrypted": true)")
                             << "Link=Encrypted (TLS)";
        QTest::newRow("the demo's made-up database") << QByteArray(R"("simulated": true)") << "";
    }
    void theLinkLineSaysWhetherTheDatabaseLinkIsEncrypted() {
        QFETCH(QByteArray, instead);
        QFETCH(QString, line);
        // This depends on the fixture holding exactly that text, including the blank after the
        // colon. If the fixture is reformatted, nothing is replaced and the TLS row fails.
        server->route("GET /od_bridge/status", 200,
                      QByteArray(kConnectedStatus).replace(R"("simulated": false)", instead));
        auto bridge = opened();
        QVERIFY(bridge);
        // The matches are gathered in a list so that a missing line and a doubled one are both
        // noticed.
        QStringList links;
        for (const QVariant &l : bridge->detailLines())
            if (l.toMap().value("key") == QStringLiteral("Link"))
                links << "Link=" + l.toMap().value("value").toString();
        QCOMPARE(links, line.isEmpty() ? QStringList() : QStringList{line});
    }

    void theFormKeepsTheEncryptionSettings() {
        // In the raw string the \n is two characters, a JSON escape, which the parser turns into a
        // line break. The comparison below uses an ordinary literal and therefore has real line
        // breaks.
        server->route(
            "GET /od_bridge/status", 200,
            QByteArray(kConnectedStatus)
                .replace(
                    R"("simulated": false)",
                    R"("simulated": false, "tls": true, "tls_ca": "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----", "tls_verify_host": false)"));
        auto bridge = opened();
        QVERIFY(bridge);
        QVERIFY(bridge->tls());
        QVERIFY(!bridge->tlsVerifyHost());
        QVERIFY(bridge->hasTlsCa());
        // The settings must survive the way from status to form to body. If they were lost on the
        // way, saving an unrelated change would switch the encryption off on the server.
        const Json body = buildConfigBody(bridge->form());
        QCOMPARE(body["tls"].get<bool>(), true);
        QCOMPARE(body["tls_ca"].get<std::string>(),
                 "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----");
        QCOMPARE(body["tls_verify_host"].get<bool>(), false);
        // Clearing the authority sends an empty text, and the summary then names what applies
        // instead of a chosen certificate.
        bridge->clearTlsCa();
        QCOMPARE(buildConfigBody(bridge->form())["tls_ca"].get<std::string>(), "");
        QCOMPARE(bridge->tlsCaSummary(),
                 QStringLiteral("None chosen: the authorities this PC's server trusts"));
    }

    void failedConnectionShowsTheDriversError() {
        server->route("GET /od_bridge/status", 200, kFailedStatus);
        auto bridge = opened();
        QVERIFY(bridge);
        QCOMPARE(bridge->connection(), QStringLiteral("failed"));
        QCOMPARE(bridge->connectionText(), QStringLiteral("Connection Failed"));
        QCOMPARE(bridge->detailLines().size(), 2); // host and poll interval, no switches
        QVERIFY(bridge->connectionError().startsWith(QStringLiteral("Access denied")));
        // The driver's error is set between a fixed opening and the advice that follows, separated
        // by empty lines; the whole text is compared further down.
        QVERIFY(bridge->failureText().contains(QStringLiteral("\n\nAccess denied for user")));
        QCOMPARE(requests("GET /od_bridge/today"), 0);

        // Configured but with db_connected missing counts as failed, and with no error given the
        // text says "Unknown error" in its place.
        server->route("GET /od_bridge/status", 200, R"({"configured": true})");
        QSignalSpy done(bridge.get(), &BridgeController::statusFinished);
        bridge->refresh();
        QVERIFY(done.wait());
        QCOMPARE(bridge->failureText(),
                 QStringLiteral("Could not connect to OpenDental MySQL.\n\nUnknown error\n\n"
                                "Check host, port, credentials and ensure MySQL is running."));
    }

    // Four ways for a refresh to go wrong: a field of the wrong type, an error status, a body that
    // isn't JSON, and no answer at all. A route with status 0 leaves the request unanswered until
    // the 400 ms deadline ends it.
    void aFailedStatusRequestKeepsWhatWasShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("db_connected as text")
            << 200 << QByteArray(R"({"configured": true, "db_connected": "false"})");
        QTest::newRow("server error") << 500 << QByteArray(R"({"detail": "boom"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("no answer in time") << 0 << QByteArray();
    }
    void aFailedStatusRequestKeepsWhatWasShown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto bridge = opened();
        QVERIFY(bridge);
        // The routes are changed only after a good opening, so there is something on the screen
        // that could be lost. The schedule fails as well, which tests both lists of shown data in
        // one refresh.
        server->route("GET /od_bridge/status", status, body);
        server->route("GET /od_bridge/today", 500, "{}");
        QSignalSpy done(bridge.get(), &BridgeController::statusFinished);
        // This spy must exist before refresh(), because a connected controller asks for the
        // schedule straight away and the two answers may come in either order.
        QSignalSpy today(bridge.get(), &BridgeController::todayFinished);
        bridge->refresh();
        QVERIFY(done.wait(5000));
        QVERIFY(!bridge->loading());
        QCOMPARE(bridge->connectionText(), QStringLiteral("Connected to OpenDental"));
        QCOMPARE(bridge->host(), QStringLiteral("10.0.0.5"));
        // The schedule, asked again at once since the database was connected, failed too: the list stays.
        QTRY_COMPARE(today.size(), 1);
        QCOMPARE(bridge->appointmentCount(), 3);
        QVERIFY(!bridge->loadingToday());
    }

    void anOlderStatusArrivingLateChangesNothing() {
        time.timings.bridgeStatusDeadline = std::chrono::seconds(10); // the held answer must not time out
        auto bridge = opened();
        QVERIFY(bridge);
        // The server keeps the answer to the next refresh back until releaseHeld(), so that a
        // newer request can overtake it.
        server->routeStream("GET /od_bridge/status", {R"({"host": "old.example"})", true, 2, true});
        bridge->refresh();
        // The request must have reached the server before the route changes; otherwise the first
        // refresh would get the new answer and nothing would be late. The count is 2 because
        // opening the screen made the first request.
        QTRY_COMPARE(requests("GET /od_bridge/status"), 2);
        server->dropStream("GET /od_bridge/status");
        server->route("GET /od_bridge/status", 200, R"({"host": "new.example"})");
        QSignalSpy done(bridge.get(), &BridgeController::statusFinished);
        bridge->refresh();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(bridge->host(), QStringLiteral("new.example"));
        server->releaseHeld(); // the first refresh's answer comes last
        // The outdated answer still emits statusFinished, which gives the test a moment to wait
        // for, but its content is dropped: the host stays "new.example".
        QTRY_COMPARE(done.size(), 2);
        QCOMPARE(bridge->host(), QStringLiteral("new.example"));
        QVERIFY(!bridge->loading());
    }

    void firstStatusFailingShowsThatItCouldNotLoad() {
        // With no earlier status to fall back on, the screen has no connection state at all, so
        // connection() is empty and only the text explains what happened.
        auto bridge = makeController(deadAddress());
        QSignalSpy done(bridge.get(), &BridgeController::statusFinished);
        bridge->open();
        QVERIFY(done.wait(5000));
        QVERIFY(!bridge->hasStatus());
        QVERIFY(!bridge->loading());
        QCOMPARE(bridge->connection(), QString());
        QCOMPARE(bridge->connectionText(), QStringLiteral("Unable to load bridge status from server."));
        QCOMPARE(bridge->host(), QStringLiteral("localhost")); // the form keeps its first values
    }

    void refreshAsksForTheScheduleAtOnceOnlyWhenConnected() {
        auto bridge = opened();
        QVERIFY(bridge);
        QCOMPARE(requests("GET /od_bridge/today"), 1);
        QSignalSpy today(bridge.get(), &BridgeController::todayFinished);
        // Starting from one schedule request made while opening, this refresh adds two, which
        // gives the 3 below.
        bridge->refresh();
        QVERIFY(bridge->loadingToday()); // asked before the status answers
        QTRY_COMPARE(today.size(), 2);   // and once more after it, since it still says connected
        QCOMPARE(requests("GET /od_bridge/today"), 3);

        // Asking for the schedule alone leaves the status count at 2, one from opening and one
        // from the refresh.
        bridge->refreshToday();
        QTRY_COMPARE(today.size(), 3);
        QCOMPARE(requests("GET /od_bridge/status"), 2);
    }

    void answersAfterTheScreenClosedChangeNothing() {
        auto bridge = makeController();
        QSignalSpy done(bridge.get(), &BridgeController::statusFinished);
        bridge->open();
        // Closing right after opening leaves the request under way. Its answer still ends in
        // statusFinished, but it changes no state, which is why loading() stays true and no
        // schedule is requested afterwards.
        bridge->close();
        QVERIFY(done.wait(5000));
        QVERIFY(!bridge->hasStatus());
        QVERIFY(bridge->loading());
        QCOMPARE(requests("GET /od_bridge/today"), 0);
    }

    // ---- saving and testing ----

    void saveSendsTheFormRefillsAndShowsTheStatusTab() {
        server->route("POST /od_bridge/configure", 200, R"({"ok": true})");
        auto bridge = opened();
        QVERIFY(bridge);
        // Tab 1 holds the settings and tab 0 the status. Starting on 1 makes the switch back to 0
        // after saving visible.
        bridge->setSelectedTab(1);
        bridge->setPort(QStringLiteral("3310"));
        bridge->setUser(QStringLiteral("od_reader"));
        bridge->setPassword(QStringLiteral(" pw "));
        bridge->setAutoClearOnComplete(true);
        bridge->addOperatory();
        // The fixture gives three rows, 0 to 2, so the added one is row 3. Removing row 0
        // afterwards leaves 7, 1 and 12, the order expected in the body.
        setRow(bridge.get(), 3, QStringLiteral("12"), QStringLiteral("Op 4"));
        bridge->removeOperatory(0);

        QSignalSpy snack(bridge.get(), &BridgeController::snack);
        QSignalSpy saved(bridge.get(), &BridgeController::saveFinished);
        bridge->save();
        bridge->save(); // a second press while saving sends nothing
        QVERIFY(bridge->saving());
        QVERIFY(saved.wait(5000));
        QCOMPARE(requests("POST /od_bridge/configure"), 1);

        // The values are checked in the request as it arrived, since the form itself has been
        // refilled from the server by now.
        const FakeHttpServer::Request sent = server->requestsTo("POST /od_bridge/configure").first();
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.headers.value("x-md-session"), QByteArray("tok-7"));
        const Json body = parsed(sent.body);
        QCOMPARE(body["port"].get<int>(), 3310);
        QCOMPARE(body["user"].get<std::string>(), "od_reader");
        QCOMPARE(body["password"].get<std::string>(), " pw ");
        QVERIFY(body["auto_clear_on_complete"].get<bool>());
        QCOMPARE(QString::fromStdString(body["operatory_map"].dump()),
                 QStringLiteral(R"({"7":"2","1":"Hygiene","12":"Op 4"})"));

        QCOMPARE(snack.size(), 1);
        // The snack signal carries the text, the colour as opaque ARGB and the time to show it in
        // milliseconds.
        QCOMPARE(snack.first().at(0).toString(), QStringLiteral("Bridge settings saved"));
        QCOMPARE(snack.first().at(1).value<QColor>(), QColor(0xFF43A047u));
        QCOMPARE(snack.first().at(2).toInt(), 3000);
        // Saving reads the status again before saveFinished is emitted, so the second status
        // request and the refilled form can be checked here without further waiting.
        QCOMPARE(requests("GET /od_bridge/status"), 2);
        QCOMPARE(bridge->port(), QStringLiteral("3306")); // refilled
        QVERIFY(!bridge->autoClearOnComplete());          // as the server still reports
        QCOMPARE(bridge->operatoryRows()->rowCount(), 3);
        QCOMPARE(bridge->selectedTab(), 0);
        QVERIFY(!bridge->saving());
    }

    // The message is built from the "detail" of the answer. Without one the status code is shown,
    // and a detail that isn't text is written out as compact JSON, so a list of validation errors
    // isn't lost.
    void saveFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with a detail")
            << 422 << QByteArray(R"({"detail": "port must be between 1 and 65535"})")
            << "Save failed: port must be between 1 and 65535";
        QTest::newRow("no detail") << 500 << QByteArray("{}") << "Save failed: 500";
        QTest::newRow("a detail that is a list") << 422 << QByteArray(R"({"detail": [{"loc": ["port"]}]})")
                                                 << R"(Save failed: [{"loc":["port"]}])";
        QTest::newRow("no session") << 401 << QByteArray(R"({"detail": "Sign in first"})")
                                    << "Save failed: Sign in first";
    }
    void saveFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        server->route("POST /od_bridge/configure", status, body);
        auto bridge = opened();
        QVERIFY(bridge);
        bridge->setSelectedTab(1);
        // A typed host that differs from the server's shows whether a failed save refills the
        // form. It must not, or the user would have to enter everything again.
        bridge->setHost(QStringLiteral("typed host"));
        QSignalSpy snack(bridge.get(), &BridgeController::snack);
        QSignalSpy saved(bridge.get(), &BridgeController::saveFinished);
        bridge->save();
        QVERIFY(saved.wait(5000));
        QCOMPARE(snack.size(), 1);
        QCOMPARE(snack.first().at(0).toString(), message);
        QCOMPARE(snack.first().at(1).value<QColor>(), QColor(0xFFC62828u));
        QCOMPARE(bridge->host(), QStringLiteral("typed host")); // the form keeps what was typed
        QCOMPARE(bridge->selectedTab(), 1);
        // Still the single request from opening: only a successful save reads the status again.
        QCOMPARE(requests("GET /od_bridge/status"), 1);
        QVERIFY(!bridge->saving());
    }

    void saveWithoutAnAnswerSaysWhy() {
        server->route("POST /od_bridge/configure", 200, "not json");
        auto bridge = opened();
        QVERIFY(bridge);
        QSignalSpy snack(bridge.get(), &BridgeController::snack);
        // The same spies serve both saves. wait() returns on the next signal, and last() picks the
        // newest message.
        QSignalSpy saved(bridge.get(), &BridgeController::saveFinished);
        // An answer that is not JSON where a refusal is read…
        server->route("POST /od_bridge/configure", 502, "<html>Bad gateway</html>");
        bridge->save();
        QVERIFY(saved.wait(5000));
        // "Error: " marks a save whose answer couldn't be read, as opposed to "Save failed: " for
        // a refusal the server explained.
        QVERIFY2(snack.last().at(0).toString().startsWith(QStringLiteral("Error: ")),
                 qPrintable(snack.last().at(0).toString()));
        // …and no answer in time.
        server->route("POST /od_bridge/configure", 0, QByteArray());
        bridge->save();
        QVERIFY(saved.wait(5000));
        // The expected text is built from the same deadline the controller was given, so changing
        // the timing in init() doesn't break the test.
        QCOMPARE(snack.last().at(0).toString(),
                 QStringLiteral("Error: ") + HttpClient::deadlineText(time.timings.bridgeDeadline));
        QCOMPARE(snack.last().at(1).value<QColor>(), QColor(0xFFC62828u));
    }

    // The answer's "ok" and "message" decide the outcome, not the HTTP status: a 400 with a
    // readable body is handled like a 200. A missing "ok" counts as a failure, and a body that
    // isn't an object gives an error text instead.
    void testConnectionOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok with a message")
            << 200 << QByteArray(R"({"ok": true, "message": "Connected: 42 appointments today"})") << true
            << "Connected: 42 appointments today";
        QTest::newRow("ok and no message: no box") << 200 << QByteArray(R"({"ok": true})") << true << "";
        QTest::newRow("refused by the database")
            << 200 << QByteArray(R"({"ok": false, "message": "Access denied"})") << false << "Access denied";
        QTest::newRow("read whatever the status")
            << 400 << QByteArray(R"({"ok": false, "message": "bad body"})") << false << "bad body";
        QTest::newRow("no ok") << 200 << QByteArray(R"({"message": "hm"})") << false << "hm";
        QTest::newRow("not an object")
            << 200 << QByteArray(R"([true])") << false << "Error: the test answer must be a JSON object";
    }
    void testConnectionOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        server->route("POST /od_bridge/test", status, body);
        auto bridge = opened();
        QVERIFY(bridge);
        bridge->setPassword(QStringLiteral("pw"));
        QSignalSpy tested(bridge.get(), &BridgeController::testFinished);
        bridge->testConnection();
        QVERIFY(bridge->testing());
        // The message is empty while the test runs, so an earlier result can't be taken for the
        // new one.
        QVERIFY(bridge->testMessage().isEmpty());
        bridge->testConnection(); // pressed again while testing: nothing more
        QVERIFY(tested.wait(5000));
        QCOMPARE(bridge->testOk(), ok);
        QCOMPARE(bridge->testMessage(), message);
        QVERIFY(!bridge->testing());
        QCOMPARE(requests("POST /od_bridge/test"), 1);
        // The test sends what is in the form, including the unsaved password, so settings can be
        // tried before they are stored.
        const FakeHttpServer::Request sent = server->requestsTo("POST /od_bridge/test").first();
        QCOMPARE(sent.headers.value("x-md-session"), QByteArray("tok-7"));
        QCOMPARE(parsed(sent.body)["password"].get<std::string>(), "pw");
        // Testing stores nothing and asks for no status.
        QCOMPARE(requests("POST /od_bridge/configure"), 0);
        QCOMPARE(requests("GET /od_bridge/status"), 1);
    }

    void testWithoutAServerSaysWhyAndANewTestClearsTheBox() {
        auto bridge = makeController(deadAddress());
        QSignalSpy tested(bridge.get(), &BridgeController::testFinished);
        bridge->testConnection();
        QVERIFY(tested.wait(5000));
        QVERIFY(!bridge->testOk());
        // "Error: " has 7 characters, so the size check makes sure that a reason follows it.
        QVERIFY2(bridge->testMessage().startsWith(QStringLiteral("Error: ")) &&
                     bridge->testMessage().size() > 7,
                 qPrintable(bridge->testMessage()));
        bridge->testConnection();
        QCOMPARE(bridge->testMessage(), QString()); // the box goes while the new test runs
        // Waiting for the second test to end keeps its request from being under way when the
        // controller is destroyed.
        QVERIFY(tested.wait(5000));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc file has to be included
// below; without it the meta-object code would be missing when linking.
MENDORA_TEST_MAIN(BridgeTest)
#include "BridgeTest.moc"
