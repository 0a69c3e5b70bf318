// The Open Dental bridge against a real MariaDB (started by scripts/lib/test-session): each test gets a
// database of its own, loaded with an Open Dental-shaped day, and a user that may only SELECT its four
// tables; the server reads it over TCP as that user, like a practice's server reads Open Dental.

#include "BridgeWorker.h"
#include "FakeMysqlHost.h"
#include "OpenDentalTestDb.h"
#include "ServerHarness.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QUuid>
#include <QVariant>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {

// Everything the server logs while a test watches, to look for what must never be there.
QMutex logLock;
// Guarded by logLock, because Qt calls a message handler on whichever thread logs.
QStringList capturedLog;
// The handler that was in place before captureLog, to pass warnings on to and to put back
// afterwards.
QtMessageHandler previousHandler = nullptr;
// Keeps every message, but passes only warnings and worse on to the earlier handler, so that the
// info and debug lines switched on for the test do not flood its output. The lock is released
// before passing on: QMutex is not recursive, and a handler holding it while another one logs
// could block itself.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        const QMutexLocker locker(&logLock);
        capturedLog.append(message);
    }
    if (type != QtInfoMsg && type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Most tests follow one path: post settings to the bridge, change the practice's data through the
// admin connection, wait for polls to end, then read the result over HTTP from the status, the
// day, the rooms or the pages. init() makes the database first and then a server with rooms and a
// signed-in user, but leaves the bridge unconfigured, so nothing is polled until a test posts its
// settings. The bridge only knows the restricted user; changes to the data go through admin().
class BridgeDbTest : public QObject {
    Q_OBJECT

  private:
    OpenDentalTestDb m_od;
    QDate m_today; // the database server's
    // What the server's clock answers, in milliseconds, set by startServer(). It does not advance,
    // so a page raised by the bridge can be checked for its exact time.
    qint64 m_now = 0;
    std::unique_ptr<ServerHarness> h;
    // The session header of the user startPractice() signs in, passed explicitly to the bridge's
    // configure and test routes.
    Headers auth;
    qint64 op1 = 0;

    static bool admin(const QString &sql) { return OpenDentalTestDb::admin(sql); }
    bool createUser() { return m_od.createUser(); }
    // The ids of the connections this user has open, as the database server itself lists them.
    // Asked over the admin connection, so the query does not count itself. A query that fails also
    // gives an empty list.
    QList<qint64> connectionsOf(const QString &user) {
        QSqlQuery q(QSqlDatabase::database(OpenDentalTestDb::kAdmin));
        q.prepare(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ?"));
        q.addBindValue(user);
        QList<qint64> ids;
        if (q.exec())
            while (q.next())
                ids.append(q.value(0).toLongLong());
        return ids;
    }
    // The ids are collected before the first KILL. The result of each is ignored, as a connection
    // may have ended by itself in between.
    void killConnectionsOf(const QString &user) {
        for (const qint64 id : connectionsOf(user))
            admin(QStringLiteral("KILL CONNECTION %1").arg(id));
    }

    // Working settings for this test's database, with single members replaced by those in changes.
    // The replacement is by whole member: a new operatory_map takes the place of the old one and
    // is not merged with it. Operatory 3 is left out of the map on purpose of the schedule test,
    // which expects it under another name.
    Json settings(const Json &changes = Json::object()) const {
        Json s{{"host", "127.0.0.1"},
               {"port", OpenDentalTestDb::port()},
               {"user", str(m_od.user())},
               {"password", str(m_od.password())},
               {"database", str(m_od.database())},
               {"poll_interval", 1},
               {"show_provider", true},
               {"auto_alert_on_seated", true},
               {"auto_clear_on_complete", true},
               {"operatory_map", {{"1", "Op 1"}, {"2", "Op 2"}}}};
        // Assigning by key adds members that the defaults do not have, such as "tls" and "tls_ca",
        // as well as replacing those they do.
        for (const auto &[key, value] : changes.items())
            s[key] = value;
        return s;
    }
    /// Waits for this many polls to end. After a change in the database, two: the first may have
    /// read just before the change.
    bool polls(int count = 2) {
        // The spy starts counting here, so polls that ended before the call do not count. Each
        // wait runs the event loop for at most 10 seconds, and the first one without a poll gives
        // false. A failed poll counts too: the tests with an unreachable database wait in the same
        // way.
        QSignalSpy spy(&h->server().bridge(), &Bridge::polled);
        while (spy.count() < count)
            if (!spy.wait(10000))
                return false;
        return true;
    }
    Json status() { return h->get(QStringLiteral("/od_bridge/status")).json; }
    // The room's free note as a client gets it. An unknown room gives a text of its own, so that
    // it cannot pass for an empty note where a test expects the note to be cleared.
    QString note(qint64 roomId) {
        for (const Json &room : h->get(QStringLiteral("/rooms")).json)
            if (room["id"] == roomId)
                return qstr(room["sticky_note"].get<std::string>());
        return QStringLiteral("(no such room)");
    }
    // Counts the "Patient Seated" pages in the history, not the ones on the board, so a second
    // page for the same seating shows up as a higher number even if the first was cleared.
    int seatedPages() {
        int n = 0;
        for (const Json &page : h->get(QStringLiteral("/pages?limit=1000")).json)
            n += page["type"] == "Patient Seated" ? 1 : 0;
        return n;
    }
    // Replaces the server with one whose clock stands daysAhead days from now and whose bridge
    // runs on short times. The tweak is applied last, so a test can override what is set here.
    void startServer(int daysAhead = 0, const std::function<void(ServerOptions &)> &tweak = {}) {
        // The server's own clock stands still: what the bridge raises carries its time.
        m_now = QDateTime::currentDateTime().addDays(daysAhead).toMSecsSinceEpoch() / 1000 * 1000;
        // Time and tweak are captured by value, so the options do not depend on the arguments of
        // this call or on a later change of m_now.
        h = std::make_unique<ServerHarness>([now = m_now, tweak](ServerOptions &o) {
            o.clock = [now] { return now; };
            o.bridgeSecond = std::chrono::milliseconds(20); // poll_interval 1 polls every 20 ms
            o.bridgeConnectTimeout = std::chrono::seconds(2);
            o.bridgeReadTimeout = std::chrono::seconds(5);
            // The default is an empty std::function, and calling that would throw.
            if (tweak)
                tweak(o);
        });
    }
    // The text of the file whose path is in this environment variable. An unset variable or an
    // unreadable file gives an empty string, which tlsToTheDatabase() reports before it connects.
    static QString pemOf(const char *variable) {
        QFile file(qEnvironmentVariable(variable));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

  private Q_SLOTS:
    void initTestCase() { OPENDENTAL_TEST_DB_CONNECT(); }

    void init() {
        QVERIFY(m_od.create());
        m_today = OpenDentalTestDb::today();
        QVERIFY(m_today.isValid());

        startPractice();
    }
    /// A server with the practice's rooms and a signed-in user, its clock this many days on.
    void startPractice(int daysAhead = 0, const std::function<void(ServerOptions &)> &tweak = {}) {
        // The rooms carry the names that operatory_map in settings() points to, so the notes and
        // pages of operatories 1 and 2 have a room to go to.
        startServer(daysAhead, tweak);
        op1 = h->addRoom(QStringLiteral("Op 1"));
        QVERIFY(op1 > 0 && h->addRoom(QStringLiteral("Op 2")) > 0 &&
                h->addRoom(QStringLiteral("Front Desk")) > 0);
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1234")) > 0);
        auth = {
            {"X-MD-Session", h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1234")).toLatin1()}};
    }

    void cleanup() {
        // The server goes first, so that its bridge is no longer polling when the database and its
        // user are dropped.
        h.reset();
        m_od.drop();
    }

    // Only at the very end: admin() and connectionsOf() use this connection in every test.
    void cleanupTestCase() { QSqlDatabase::removeDatabase(OpenDentalTestDb::kAdmin); }

    void connectsAndServesTodaysSchedule() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        // One poll is enough here, as the data was complete before the bridge was configured.
        QVERIFY(polls(1));
        const Json s = status();
        JCOMPARE(s["configured"], true);
        JCOMPARE(s["db_connected"], true);
        JCOMPARE(s["db_error"], "");
        JCOMPARE(s["host"], "127.0.0.1");
        JCOMPARE(s["database"], str(m_od.database()));
        JCOMPARE(s["poll_interval"], 1);
        JCOMPARE(s["operatory_map"], (Json{{"1", "Op 1"}, {"2", "Op 2"}}));

        // In the order of the day, Open Dental's operatory order for the same time; the unscheduled,
        // planned, note, yesterday's and tomorrow's appointments left out.
        struct Row {
            int apt, op;
            const char *room, *status;
            int code;
            const char *time, *patient, *provider, *procedure;
        };
        // At 13:00 operatory 2 comes before operatory 1, so the order for equal times is not the
        // operatory's number. "Complete" and "Dismissed" share code 4: the code is coarser than
        // the text. Operatory 3 has no entry in operatory_map and is still listed, as "Ortho
        // Chair".
        const Row rows[] = {
            {406, 2, "Op 2", "Scheduled", 1, "00:00:00", "Khan, Sara", "DOC2", "Emergency Exam"},
            {101, 1, "Op 1", "Complete", 4, "08:00:00", "Smith, John", "DOC1", "Comp Ex, 4BW"},
            {201, 2, "Op 2", "Dismissed", 4, "08:30:00", "Okafor, Chidi", "HYG1", "Prophy, FMX"}, // hygiene
            {301, 3, "Ortho Chair", "Scheduled", 1, "09:00:00", "Ito, Ken", "DOC2",
             "Pano, Consult"}, // not mapped; ASAP
            {102, 1, "Op 1", "In Chair", 2, "09:30:00", "Garcia, Bobby", "DOC1",
             "Crown Prep #14"}, // preferred name
            {202, 2, "Op 2", "Arrived", 3, "10:00:00", "Novak, Eva", "DOC2", "Perio Maint"},
            {203, 2, "Op 2", "Broken", 5, "13:00:00", "Brown, Sam", "DOC2", "Ext #1"},
            {103, 1, "Op 1", "Scheduled", 1, "13:00:00", "Lee, Ann", "DOC1", "Fill MO #30"},
        };
        Json expected = Json::array();
        const QString day = m_today.toString(Qt::ISODate);
        for (const Row &r : rows)
            expected.push_back(Json{{"apt_num", r.apt},
                                    {"operatory_num", r.op},
                                    {"room_name", r.room},
                                    {"status", r.status},
                                    {"status_code", r.code},
                                    {"apt_datetime", str(day + QLatin1Char(' ') + QLatin1String(r.time))},
                                    {"patient_name", r.patient},
                                    {"provider", r.provider},
                                    {"procedure", r.procedure}});
        const HttpResult today = h->get(QStringLiteral("/od_bridge/today"));
        QCOMPARE(today.status, 200);
        JCOMPARE(today.json, (Json{{"date", str(day)}, {"appointments", expected}}));
    }

    // The test route takes the same settings as configure and reads the day with them, which gives
    // the 8 appointments of the schedule above, but afterwards the bridge is still unconfigured.
    void testConnectionReadsWithoutStoring() {
        const HttpResult r = h->post(QStringLiteral("/od_bridge/test"), settings(), auth);
        QCOMPARE(r.status, 200);
        JCOMPARE(r.json["ok"], true);
        const QString message = qstr(r.json["message"].get<std::string>());
        QVERIFY2(message.contains(QLatin1String("8 appointments today")), qPrintable(message));
        JCOMPARE(status()["configured"], false);
    }

    // Each row names one thing to break and a piece of the message it must lead to. The pieces
    // leave out what differs from run to run: the missing table's name starts with this test's
    // database, so only its end is compared.
    void failuresShowTheDatabaseServersWords_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("words");
        QTest::newRow("wrong password") << "password"
                                        << "Access denied for user";
        QTest::newRow("a database the user may not read") << "database"
                                                          << "to database 'elsewhere'";
        QTest::newRow("a table missing") << "table"
                                         << "operatory' doesn't exist";
        QTest::newRow("nothing listening") << "port"
                                           << "Can't connect to";
    }
    // Every fault is tried on both paths, the single test and the configured bridge's own poll,
    // and both must show the same words.
    void failuresShowTheDatabaseServersWords() {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        Json changes = Json::object();
        if (fault == QLatin1String("password"))
            changes["password"] = "not-the-password";
        else if (fault == QLatin1String("database"))
            changes["database"] = "elsewhere";
        else if (fault == QLatin1String("table"))
            QVERIFY(admin(QStringLiteral("DROP TABLE %1.operatory").arg(m_od.database())));
        if (fault == QLatin1String("port")) {
            // Port 0 makes the system choose a free port. It is noted while the listener is open,
            // and the listener closes at the end of this block, so that nothing answers there when
            // the bridge connects.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            changes["port"] = closed.serverPort();
        }

        const HttpResult test = h->post(QStringLiteral("/od_bridge/test"), settings(changes), auth);
        QCOMPARE(test.status, 200);
        JCOMPARE(test.json["ok"], false);
        const QString message = qstr(test.json["message"].get<std::string>());
        QVERIFY2(message.contains(words), qPrintable(message));

        // Saving succeeds although the database cannot be read: the settings are kept, and the
        // failure shows in the status only after a poll.
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(changes), auth).status, 200);
        QVERIFY(polls(1));
        const Json s = status();
        JCOMPARE(s["configured"], true);
        JCOMPARE(s["db_connected"], false);
        const QString error = qstr(s["db_error"].get<std::string>());
        QVERIFY2(error.contains(words), qPrintable(error));
        // With no successful read the day is an empty list, not an error.
        JCOMPARE(h->get(QStringLiteral("/od_bridge/today")).json["appointments"], Json::array());
    }

    void withoutAHostNothingIsConfigured() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls(1));
        // A host of nothing but spaces counts as none. The bridge was connected just before, so
        // this also checks that the earlier connection state and the appointments already read are
        // gone from the answers.
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings({{"host", "  "}}), auth).status,
                 200);
        const Json s = status();
        JCOMPARE(s["configured"], false);
        JCOMPARE(s["db_connected"], false);
        JCOMPARE(s["db_error"], "");
        JCOMPARE(h->get(QStringLiteral("/od_bridge/today")).json["appointments"], Json::array());
    }

    void configureAndTestNeedASession() {
        for (const char *route : {"/od_bridge/configure", "/od_bridge/test"}) {
            const HttpResult r = h->post(QString::fromLatin1(route), settings(), noSession());
            QCOMPARE(r.status, 401);
        }
        JCOMPARE(status()["configured"], false);
        // A 401 alone would not show that the settings went unused, so the database server is
        // asked whether the bridge's user ever got a connection that is still open.
        QVERIFY2(connectionsOf(m_od.user()).isEmpty(), "a refused request connects nowhere");
    }

    // The note is expected in every row, with or without a page: the alert switch governs only the
    // page, the clear switch only what happens on completion, and the provider switch only the
    // part in parentheses.
    void seatedAndCompletedFollowTheSwitches_data() {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("seatedNote");
        QTest::newRow("all on") << true << true << true << "Lee, Ann (DOC1)";
        QTest::newRow("no page") << false << true << true << "Lee, Ann (DOC1)";
        QTest::newRow("note kept, no provider") << true << false << false << "Lee, Ann";
        QTest::newRow("all off") << false << false << false << "Lee, Ann";
    }
    // Follows one appointment, Lee's, from scheduled through seated to complete, and checks at
    // each step the note, the number of pages and what a connected board is told.
    void seatedAndCompletedFollowTheSwitches() {
        QFETCH(bool, alert);
        QFETCH(bool, clear);
        QFETCH(bool, provider);
        QFETCH(QString, seatedNote);
        WsClient board;
        // The board connects before the bridge is configured, and its INIT is taken off first, so
        // that the messages read below are the ones the bridge causes.
        QVERIFY(board.open(h->wsUrl(), h->defaultToken()));
        QVERIFY(board.next("INIT"));
        const Json config = settings({{"auto_alert_on_seated", alert},
                                      {"auto_clear_on_complete", clear},
                                      {"show_provider", provider}});
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), config, auth).status, 200);
        // More than the first poll, to see that a patient who was already seated is not paged by
        // the following ones either.
        QVERIFY(polls(3));
        // Garcia was in the chair of Op 1 before the bridge started: shown in the room's free note at
        // once, but not paged.
        const QString garcia =
            provider ? QStringLiteral("Garcia, Bobby (DOC1)") : QStringLiteral("Garcia, Bobby");
        QCOMPARE(seatedPages(), 0);
        QCOMPARE(note(op1), garcia);
        // Garcia's note has to be taken off here, or the next STICKY_NOTE read below would be this
        // one and not Lee's.
        const auto first = board.next("STICKY_NOTE");
        QVERIFY(first);
        JCOMPARE((*first)["note"], str(garcia));

        QVERIFY(
            admin(QStringLiteral("UPDATE %1.appointment SET DateTimeArrived = NOW(), DateTimeSeated = NOW()"
                                 " WHERE AptNum = 103")
                      .arg(m_od.database())));
        QVERIFY(polls());
        // Lee's name replaces Garcia's although Garcia's appointment is still in the same chair:
        // the latest seating has the note.
        QCOMPARE(note(op1), seatedNote);
        const auto sticky = board.next("STICKY_NOTE");
        QVERIFY(sticky);
        JCOMPARE((*sticky)["room_id"], op1);
        JCOMPARE((*sticky)["note"], str(seatedNote));
        QCOMPARE(seatedPages(), alert ? 1 : 0);
        if (alert) {
            const auto page = board.next("PAGE");
            QVERIFY(page);
            JCOMPARE((*page)["room"], "Op 1");
            JCOMPARE((*page)["type"], "Patient Seated");
            // The time is the paging server's standing clock, not the DateTimeSeated that the
            // database filled in with its own NOW().
            JCOMPARE((*page)["timestamp"], str(isoTime(m_now)));
            const auto types = board.next("CONFIG_UPDATE"); // the alert type was added for it
            QVERIFY(types);
            JCOMPARE((*types)["button_types"].back()["label"], "Patient Seated");
        }
        // The appointment stays seated through these polls, so a page raised for the state instead
        // of the change would make the count grow.
        QVERIFY(polls(3));
        QCOMPARE(seatedPages(), alert ? 1 : 0); // once, on the change only

        // AptStatus 2 is a completed appointment in the database; the day then lists it with the
        // bridge's own status code, 4.
        QVERIFY(admin(QStringLiteral("UPDATE %1.appointment SET AptStatus = 2 WHERE AptNum = 103")
                          .arg(m_od.database())));
        QVERIFY(polls());
        // Without the clear switch the note stays as it was. A cleared note is an empty string,
        // which compares equal to a null QString.
        QCOMPARE(note(op1), clear ? QString() : seatedNote);
        // Lee's is the last appointment of the day, so back() finds it.
        JCOMPARE(h->get(QStringLiteral("/od_bridge/today")).json["appointments"].back()["status_code"], 4);
        QCOMPARE(seatedPages(), alert ? 1 : 0);
    }

    // A completed appointment takes the note away only while it still reads as the bridge wrote
    // it. Here staff have turned "Lee, Ann (DOC1)" into "Lee, Ann: pano next", so even with the
    // clear switch on it must stay.
    void completionLeavesOtherNotesAlone() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls());
        QVERIFY(admin(QStringLiteral("UPDATE %1.appointment SET DateTimeSeated = NOW() WHERE AptNum = 103")
                          .arg(m_od.database())));
        QVERIFY(polls());
        QCOMPARE(note(op1), QStringLiteral("Lee, Ann (DOC1)"));
        // Staff add to the note; the appointment completing leaves their words, and so does Garcia's
        // (whose note the bridge never wrote) completing.
        QCOMPARE(h->send("PUT", QStringLiteral("/rooms/%1/note?note=Lee%2C%20Ann%3A%20pano%20next").arg(op1))
                     .status,
                 200);
        // Both appointments in Op 1's chair complete within the same poll, so neither the one
        // whose note was written nor the one before it may clear the room.
        QVERIFY(admin(QStringLiteral("UPDATE %1.appointment SET AptStatus = 2 WHERE AptNum IN (102, 103)")
                          .arg(m_od.database())));
        QVERIFY(polls());
        QCOMPARE(note(op1), QStringLiteral("Lee, Ann: pano next"));
    }

    void aHugeDayIsReadInPartAndTextsAreCut() {
        const QString db = m_od.database();
        QVERIFY(
            admin(QStringLiteral("ALTER TABLE %1.appointment MODIFY ProcDescript TEXT NOT NULL").arg(db)));
        // seq_1_to_100000 is a table MariaDB makes up on the fly, so one statement adds 100,000
        // appointments, numbered from 100001 and all at 600 minutes past midnight, 10:00. The
        // column was widened first, so that the 300 characters are stored whole and any cutting is
        // done on the way to the client.
        QVERIFY(admin(
            QStringLiteral("INSERT INTO %1.appointment (AptNum, PatNum, AptStatus, Op, ProvNum, AptDateTime,"
                           " ProcDescript) SELECT 100000 + seq, 10, 1, 1, 1, CURDATE() + INTERVAL 600 MINUTE,"
                           " REPEAT('x', 300) FROM seq_1_to_100000")
                .arg(db)));
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls(1));
        // Reading only part of the day is not treated as a failure.
        JCOMPARE(status()["db_error"], "");
        const HttpResult today = h->get(QStringLiteral("/od_bridge/today"));
        QCOMPARE(today.status, 200);
        // The list stops at 2000 of more than 100,000 appointments.
        QCOMPARE(today.json["appointments"].size(), size_t(2000));
        // The part that is kept begins with the earliest appointment, the one at midnight, so the
        // cut falls at the end of the day.
        JCOMPARE(today.json["appointments"][0]["apt_num"], 406); // the day from its start
        // size() counts bytes, which for these texts is the same as characters.
        for (const Json &a : today.json["appointments"])
            QVERIFY(a["procedure"].get<std::string>().size() <= 255);
        QCOMPARE(h->get(QStringLiteral("/rooms")).status, 200);
    }

    void theDayIsThePagingServersNotTheDatabases() {
        // The database's own date (its CURDATE()) is today; the paging server is three days on, as a
        // server would be against a database whose session runs in another time zone around midnight.
        h.reset();
        // init() has already started a server for today. It was let go above, before this one is
        // made, so the two never run side by side.
        startPractice(3);
        const QString day = m_today.addDays(3).toString(Qt::ISODate);
        // 540 minutes after midnight is 09:00 on the paging server's day. The appointments loaded
        // by init() lie around the database's today, so this must be the only one in the answer.
        QVERIFY(admin(
            QStringLiteral("INSERT INTO %1.appointment (AptNum, PatNum, AptStatus, Op, ProvNum, AptDateTime,"
                           " ProcDescript) VALUES (601, 11, 1, 1, 1, CURDATE() + INTERVAL 3 DAY + INTERVAL"
                           " 540 MINUTE, 'Recall')")
                .arg(m_od.database())));
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls(1));
        const Json today = h->get(QStringLiteral("/od_bridge/today")).json;
        JCOMPARE(today["date"], str(day));
        QCOMPARE(today["appointments"].size(), size_t(1));
        JCOMPARE(today["appointments"][0]["apt_num"], 601);
        JCOMPARE(today["appointments"][0]["apt_datetime"], str(day + QStringLiteral(" 09:00:00")));
    }

    void aSeatedAppointmentWithoutAPatientLeavesTheNote() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls());
        // arg() fills only the lowest-numbered marker, %1. The %20 would be a marker to it as
        // well, so a second arg() on this text would destroy the escapes. The server reads the
        // note as "Back at 2".
        QCOMPARE(h->send("PUT", QStringLiteral("/rooms/%1/note?note=Back%20at%202").arg(op1)).status, 200);
        // Patient 999 has no row in the patient table, so the appointment comes without a name.
        // 700 minutes past midnight is 11:40.
        QVERIFY(admin(
            QStringLiteral("INSERT INTO %1.appointment (AptNum, PatNum, AptStatus, Op, ProvNum, AptDateTime,"
                           " ProcDescript, DateTimeArrived, DateTimeSeated) VALUES (502, 999, 1, 1, 1,"
                           " CURDATE() + INTERVAL 700 MINUTE, 'Walk-in', NOW(), NOW())")
                .arg(m_od.database())));
        QVERIFY(polls());
        const Json day = h->get(QStringLiteral("/od_bridge/today")).json;
        // Without this flag the loop would pass just as well if the appointment were missing from
        // the day.
        bool listed = false;
        for (const Json &a : day["appointments"])
            if (a["apt_num"] == 502) {
                listed = true;
                JCOMPARE(a["status_code"], 2); // in the chair, with no name to show
                JCOMPARE(a["patient_name"], "");
            }
        QVERIFY(listed);
        // The bridge would have an empty name to write, and must not wipe what staff wrote with
        // it.
        QCOMPARE(note(op1), QStringLiteral("Back at 2"));
    }

    // What the bridge remembers of the last poll is gone after a restart, so its first poll finds
    // Lee seated without having seen the change. As with Garcia at the first start, that must not
    // raise a page.
    void aRestartDoesNotPageAgain() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls());
        QVERIFY(admin(QStringLiteral("UPDATE %1.appointment SET DateTimeSeated = NOW() WHERE AptNum = 103")
                          .arg(m_od.database())));
        QVERIFY(polls());
        QCOMPARE(seatedPages(), 1);

        h->restart(); // the settings, password included, come back from the store
        QVERIFY(polls(3));
        // Garcia and Lee are both in Op 1's chair now; the first poll after the restart finds the
        // note taken and leaves it.
        JCOMPARE(status()["db_connected"], true);
        // The page from before the restart is still in the store, so 1 means that none was added.
        QCOMPARE(seatedPages(), 1);
        QCOMPARE(note(op1), QStringLiteral("Lee, Ann (DOC1)"));
    }

    void pollerOutlivesTheDatabaseGoingAway() {
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls());
        // The ids are kept to tell later that the connection is another one, which the count alone
        // would not show.
        const QList<qint64> before = connectionsOf(m_od.user());
        QCOMPARE(before.size(), 1); // one kept connection

        // The database server ends the connection (a restart, its idle time-out): the next poll
        // connects again at once and no poll reports a failure.
        QList<bool> connected;
        // Asks for the status at the end of every poll, so that one failed poll between two good
        // ones is noticed. A look after the last poll would miss it.
        auto record = connect(&h->server().bridge(), &Bridge::polled, this,
                              [&] { connected.append(status()["db_connected"].get<bool>()); });
        killConnectionsOf(m_od.user());
        QVERIFY(polls(3));
        // The lambda writes to a local list by reference, and the bridge goes on polling until
        // cleanup(), so it has to be taken off before this function returns.
        disconnect(record);
        QVERIFY2(!connected.contains(false), "a dropped connection is replaced within the same poll");
        const QList<qint64> after = connectionsOf(m_od.user());
        QCOMPARE(after.size(), 1);
        // Proves that the kill took effect; otherwise the checks above would pass on the old
        // connection.
        QVERIFY(after != before);

        // The bridge's user is gone: polls fail with the server's words, and keep trying.
        QVERIFY(admin(QStringLiteral("DROP USER '%1'@'%'").arg(m_od.user())));
        // Dropping a user does not end the connections it already has, so they are ended here to
        // make the bridge log in again and be refused.
        killConnectionsOf(m_od.user());
        QVERIFY(polls());
        JCOMPARE(status()["db_connected"], false);
        QVERIFY(qstr(status()["db_error"].get<std::string>()).contains(QLatin1String("Access denied")));
        // Meanwhile a patient is seated; it shows once the database answers again.
        QVERIFY(admin(QStringLiteral("UPDATE %1.appointment SET DateTimeSeated = NOW() WHERE AptNum = 103")
                          .arg(m_od.database())));
        QVERIFY(polls());
        // A failed poll leaves the rooms as they are, and does not clear the notes.
        QCOMPARE(note(op1), QStringLiteral("Garcia, Bobby (DOC1)")); // as the first poll found it

        // The same name and password again, so the saved settings work without another configure.
        QVERIFY(createUser());
        QVERIFY(polls());
        JCOMPARE(status()["db_connected"], true);
        JCOMPARE(status()["db_error"], "");
        QCOMPARE(note(op1), QStringLiteral("Lee, Ann (DOC1)"));
        // The last good poll saw Lee not yet seated, so the first one after the outage still finds
        // a change and pages for it, once.
        QCOMPARE(seatedPages(), 1);
    }

    // The bridge's own deadlines end a wait that the database connection would not end by itself.
    // This has to hold for the test route, for the polls, for new settings saved meanwhile and for
    // shutdown, in that order.
    void aDatabaseThatNeverFinishesCannotWedgeTheBridge() {
        FakeMysqlHost slow(FakeMysqlHost::Mode::Trickle);
        QVERIFY(slow.listening());
        h.reset();
        // Replaces the server made in init(), as the deadlines are options given at its start. 300
        // ms is the "0.3 seconds" in the messages below.
        startPractice(0, [](ServerOptions &o) {
            o.bridgePollDeadline = std::chrono::milliseconds(300);
            o.bridgeTestDeadline = std::chrono::milliseconds(300);
        });
        const Json stuck = settings({{"port", slow.port()}});

        const HttpResult test = h->post(QStringLiteral("/od_bridge/test"), stuck, auth);
        QCOMPARE(test.status, 200);
        JCOMPARE(test.json["ok"], false);
        QCOMPARE(
            qstr(test.json["message"].get<std::string>()),
            QStringLiteral("Cannot read Open Dental from %1 at 127.0.0.1:%2: the database did not answer "
                           "within 0.3 seconds.")
                .arg(m_od.database())
                .arg(slow.port()));

        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), stuck, auth).status, 200);
        // These polls end with a failure at the deadline, which also counts for polls().
        QVERIFY(polls(3));
        JCOMPARE(status()["db_connected"], false);
        JCOMPARE(status()["db_error"], "The database did not answer within 0.3 seconds.");
        // The host still holds both reads (the deadline ended the waits, not the client library), the
        // later polls wait for the stuck one instead of piling up connections, and the board answers.
        QCOMPARE(slow.accepted(), 2);
        QCOMPARE(slow.open(), 2);
        QCOMPARE(h->get(QStringLiteral("/rooms")).status, 200);

        // Good settings saved afterwards connect at once.
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        // The worker stuck on the old settings must not hold up the new ones, although polls with
        // the same settings wait for it.
        QVERIFY(polls(1));
        JCOMPARE(status()["db_connected"], true);
        JCOMPARE(status()["db_error"], "");
        QCOMPARE(h->get(QStringLiteral("/od_bridge/today")).json["appointments"].size(), size_t(8));

        // Shutdown does not wait for the stuck workers: they are still there once it is over, and end
        // with their connections when the host lets go.
        const int before = BridgeWorker::running();
        // The server goes away while both workers are still blocked on the host, which lives until
        // the end of this function.
        h.reset();
        QCoreApplication::processEvents();
        // Both connections outlasted the server, so shutdown neither waited for the workers nor
        // cut them off.
        QCOMPARE(slow.open(), 2);
        QVERIFY2(BridgeWorker::running() >= 2, qPrintable(QString::number(before)));
        slow.closeAll();
        // Closing the connections makes the blocked reads fail, which lets the workers end. They
        // do so on their own time, so the count is polled for up to 15 seconds. It must reach 0
        // before the next test, which would otherwise start with workers left over.
        QTRY_COMPARE_WITH_TIMEOUT(BridgeWorker::running(), 0, 15000);
    }

    void theClearTextPasswordMethodIsRefusedOverAPlainLink() {
        FakeMysqlHost asks(FakeMysqlHost::Mode::AskForClearText);
        QVERIFY(asks.listening());
        // The host takes the part of a database that asks the client to send its password as it
        // is. The settings have no TLS, so the client must refuse, and the request reports a
        // failure.
        const HttpResult test =
            h->post(QStringLiteral("/od_bridge/test"), settings({{"port", asks.port()}}), auth);
        JCOMPARE(test.json["ok"], false);
        // The user's name among the received bytes shows that the login had begun. Without this, a
        // client that never answered would pass the next check as well.
        QVERIFY2(asks.received().contains(m_od.user().toUtf8()), "the client answered the greeting");
        QVERIFY2(!asks.received().contains(m_od.password().toUtf8()), asks.received().toHex().constData());
    }

    void tlsToTheDatabase_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("authority");
        QTest::addColumn<bool>("verifyHost");
        QTest::addColumn<bool>("ok");
        QTest::newRow("its authority and its name") << "localhost"
                                                    << "MENDORA_TEST_MYSQL_CA" << true << true;
        QTest::newRow("another name than the certificate's") << "127.0.0.1"
                                                             << "MENDORA_TEST_MYSQL_CA" << true << false;
        QTest::newRow("its authority, the name not checked") << "127.0.0.1"
                                                             << "MENDORA_TEST_MYSQL_CA" << false << true;
        QTest::newRow("another authority") << "localhost"
                                           << "MENDORA_TEST_MYSQL_OTHER_CA" << false << false;
    }
    // The test route and the configured bridge must come to the same verdict on the certificate
    // for each row.
    void tlsToTheDatabase() {
        QFETCH(QString, host);
        QFETCH(QString, authority);
        QFETCH(bool, verifyHost);
        QFETCH(bool, ok);
        const QString pem = pemOf(authority.toLatin1().constData());
        QVERIFY2(!pem.isEmpty(), "scripts/lib/test-session makes the test database's authorities");
        const Json s = settings(
            {{"host", str(host)}, {"tls", true}, {"tls_ca", str(pem)}, {"tls_verify_host", verifyHost}});

        const HttpResult test = h->post(QStringLiteral("/od_bridge/test"), s, auth);
        JCOMPARE(test.json["ok"], ok);
        const QString message = qstr(test.json["message"].get<std::string>());
        if (ok)
            QVERIFY2(message.contains(QLatin1String(", encrypted): 8 appointments today")),
                     qPrintable(message));

        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), s, auth).status, 200);
        QVERIFY(polls(1));
        const Json st = status();
        JCOMPARE(st["db_connected"], ok);
        // Equal to db_connected in every row: with TLS asked for, the bridge connects encrypted or
        // not at all, and never falls back to a plain link.
        JCOMPARE(st["db_encrypted"], ok);
        JCOMPARE(st["tls"], true);
        JCOMPARE(st["tls_verify_host"], verifyHost);
        // The certificate comes back without the white space around it, so the file's last line
        // break is not part of the comparison.
        JCOMPARE(st["tls_ca"], str(pem.trimmed())); // the form gets it back to save again
    }

    // Without "tls" in the settings the link is plain. It still connects, and both the test
    // message and the status say that it is not encrypted.
    void aPlainLinkSaysSo() {
        const HttpResult test = h->post(QStringLiteral("/od_bridge/test"), settings(), auth);
        const QString message = qstr(test.json["message"].get<std::string>());
        QVERIFY2(message.contains(QLatin1String(", not encrypted): 8 appointments today")),
                 qPrintable(message));
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls(1));
        JCOMPARE(status()["db_connected"], true);
        JCOMPARE(status()["db_encrypted"], false);
        JCOMPARE(status()["tls"], false);
    }

    // The text has the opening line of a certificate but no valid body or closing line, so looking
    // at the first line would not be enough. It is refused before it is stored, and the bridge
    // stays unconfigured.
    void anAuthorityMustBeACertificate() {
        const HttpResult r =
            h->post(QStringLiteral("/od_bridge/configure"),
                    settings({{"tls", true}, {"tls_ca", "-----BEGIN CERTIFICATE-----\nnope\n"}}), auth);
        QCOMPARE(r.status, 400);
        JCOMPARE(r.json["detail"], "\"tls_ca\" must be the authority's certificate in PEM form");
        JCOMPARE(status()["configured"], false);
    }

    // Looks for the passwords in everything the server says, after a refused login and after a
    // good one, as the two take different paths to the log and the status. Last it checks the one
    // place that does keep the password, the store on disk.
    void passwordStaysWithTheServer() {
        // Turns on the info and debug messages too, so that the search covers all that these
        // categories can log.
        QLoggingCategory::setFilterRules(QStringLiteral("mendora.server*=true"));
        {
            const QMutexLocker locker(&logLock);
            capturedLog.clear();
        }
        previousHandler = qInstallMessageHandler(captureLog);
        const Json wrong = settings({{"password", "Wrong-Pw-7?"}});
        const HttpResult test = h->post(QStringLiteral("/od_bridge/test"), wrong, auth);
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), wrong, auth).status, 200);
        QVERIFY(polls());
        const HttpResult failed = h->get(QStringLiteral("/od_bridge/status"));
        QCOMPARE(h->post(QStringLiteral("/od_bridge/configure"), settings(), auth).status, 200);
        QVERIFY(polls());
        const HttpResult connected = h->get(QStringLiteral("/od_bridge/status"));
        // Put back before the first check on the answers, as a failing check returns at once and
        // would leave the capture in place for later tests.
        qInstallMessageHandler(previousHandler);
        if (qEnvironmentVariableIsEmpty("MENDORA_SERVER_LOG")) // as the harness keeps it
            QLoggingCategory::setFilterRules(QStringLiteral("mendora.server.info=false"));

        JCOMPARE(test.json["ok"], false);
        JCOMPARE(connected.json["db_connected"], true);
        QStringList log;
        {
            // Copied under the lock, so the checks below work on a list that no other thread
            // appends to.
            const QMutexLocker locker(&logLock);
            log = capturedLog;
        }
        // An empty log would contain no password either, so a line that must be there is looked
        // for first.
        QVERIFY2(log.join(QLatin1Char('\n')).contains(QLatin1String("bridge: connected")),
                 "the log was captured");
        // The right password and the wrong one are both searched for: a mistyped password is often
        // close to the real one.
        for (const QString &secret : {m_od.password(), QStringLiteral("Wrong-Pw-7?")}) {
            for (const HttpResult *answer : {&test, &failed, &connected})
                QVERIFY2(!answer->body.contains(secret.toUtf8()), answer->body.constData());
            for (const QString &line : log)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        QVERIFY(!connected.json.contains("password"));

        // Kept for the next start, in files only the server's user can read.
        QVERIFY(h->server().store().setting(QStringLiteral("od_bridge"))->contains(m_od.password()));
        // Every permission of the group and of others; a single one of these bits on the directory
        // or on a file fails the checks.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QDir data(h->dataDir());
        QVERIFY((QFileInfo(data.path()).permissions() & others) == 0);
        // The pattern also takes in the files SQLite may keep beside the database, such as its
        // write-ahead log, which can hold the same settings.
        const QStringList files = data.entryList({QStringLiteral("mendora.sqlite*")}, QDir::Files);
        // Makes sure that the pattern matched the database itself, as the loop would pass on an
        // empty list.
        QVERIFY(files.contains(QStringLiteral("mendora.sqlite")));
        for (const QString &file : files)
            QVERIFY2((QFileInfo(data.filePath(file)).permissions() & others) == 0, qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(BridgeDbTest)
#include "BridgeDbTest.moc"
