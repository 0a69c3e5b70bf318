// The mendora-server program itself: its options, the demo start-up, the log, a clean stop, and the
// certificate fingerprint it prints when it serves HTTPS.

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class ExecutableTest : public QObject {
    Q_OBJECT

  private:
    // Port 0 lets the system choose an unused port. The probe stops listening when it goes out of
    // scope on return, which leaves the number free for the server process to bind.
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    struct Answer {
        int status = -1; // no answer within the time limit
        QByteArray body;
    };
    /// GET /rooms over plain HTTP from the server on this loopback port.
    static Answer plainRooms(quint16 port) {
        QNetworkAccessManager nam;
        QNetworkReply *reply =
            nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/rooms").arg(port))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(10000))
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

  private Q_SLOTS:
    void helpListsTheOptions() {
        QProcess p;
        p.start(QStringLiteral(MENDORA_SERVER_BIN), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        for (const char *option :
             {"--listen", "--data", "--demo", "--ping-seconds", "--allow-unauthenticated-changes", "--tls",
              "--no-tls", "--tls-cert", "--tls-key", "--help"})
            QVERIFY2(out.contains(option), option);
    }

    void badOptionsAreRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("ping too slow for the clients")
            << QStringList{QStringLiteral("--ping-seconds"), QStringLiteral("70")};
        QTest::newRow("ping not a number")
            << QStringList{QStringLiteral("--ping-seconds"), QStringLiteral("soon")};
        QTest::newRow("listen without port")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0")};
        QTest::newRow("listen bad host")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("no host:80")};
        QTest::newRow("TLS on and off") << QStringList{QStringLiteral("--tls"), QStringLiteral("--no-tls")};
        QTest::newRow("a certificate without its key")
            << QStringList{QStringLiteral("--tls-cert"), QStringLiteral("cert.pem")};
    }
    void badOptionsAreRefused() {
        QFETCH(QStringList, args);
        QTemporaryDir data;
        QProcess p;
        p.start(QStringLiteral(MENDORA_SERVER_BIN),
                args + QStringList{QStringLiteral("--data"), data.path()});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(!p.readAllStandardError().isEmpty());
    }

    void changesWithoutASessionOnlyWhenAllowed_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // The status tells how far the request got: 401 means it was stopped for lack of a
        // session, 400 means it passed that check and failed on its body.
        QTest::newRow("by default") << QStringList() << 401;
        QTest::newRow("for older clients") << QStringList{QStringLiteral("--allow-unauthenticated-changes")}
                                           << 400; // let in, then the malformed body is refused
    }
    void changesWithoutASessionOnlyWhenAllowed() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QTemporaryDir data;
        const quint16 port = freePort();
        QProcess p;
        p.start(QStringLiteral(MENDORA_SERVER_BIN),
                args + QStringList{QStringLiteral("--data"), data.path(), QStringLiteral("--listen"),
                                   QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(p.waitForStarted(10000));
        QByteArray log;
        // The condition is evaluated again and again, and each read empties the pipe. Adding to
        // log keeps the earlier output, so a line split over two reads is still found and later
        // checks see the whole start-up.
        QTRY_VERIFY_WITH_TIMEOUT((log += p.readAllStandardError()).contains("listening on"), 20000);
        // The start-up log says so when the server lets anyone make these changes.
        QCOMPARE(log.contains("warning: --allow-unauthenticated-changes"), !args.isEmpty());

        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/od_bridge/test").arg(port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = nam.post(request, QByteArray("{nope"));
        // The spy may be attached after the post because the reply finishes only once the event
        // loop runs, which happens in wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);

        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    }

    void tlsStartPrintsTheFingerprintOfItsCertificate() {
        QTemporaryDir data;
        const quint16 port = freePort();
        const QStringList args{QStringLiteral("--tls"), QStringLiteral("--data"), data.path(),
                               QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)};
        static const QRegularExpression printed(QStringLiteral(
            R"(TLS certificate fingerprint \(SHA-256\): ((?:[0-9A-F]{2}:){31}[0-9A-F]{2})\n)"));
        QString firstFingerprint;
        for (const bool first : {true, false}) {
            QProcess p;
            p.start(QStringLiteral(MENDORA_SERVER_BIN), args);
            QVERIFY(p.waitForStarted(10000));
            QByteArray log;
            QTRY_VERIFY_WITH_TIMEOUT((log += p.readAllStandardError()).contains("admin token:"), 20000);
            QVERIFY2(log.contains(
                         QStringLiteral("listening on 127.0.0.1:%1 (HTTPS and WSS)").arg(port).toLatin1()),
                     log.constData());
            QCOMPARE(log.contains("made now"), first);
            const auto match = printed.match(QString::fromLatin1(log));
            QVERIFY2(match.hasMatch(), log.constData());
            const QString fingerprint = match.captured(1);

            // The certificate the port presents is the one whose fingerprint was printed.
            QSslSocket socket;
            QSslCertificate presented;
            connect(&socket, &QSslSocket::sslErrors, this, [&](const QList<QSslError> &) {
                presented = socket.peerCertificate();
                socket.abort(); // nothing is sent to a server whose certificate is not yet pinned
            });
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            QTRY_VERIFY_WITH_TIMEOUT(!presented.isNull(), 10000);
            QCOMPARE(fingerprint, QString::fromLatin1(
                                      QCryptographicHash::hash(presented.toDer(), QCryptographicHash::Sha256)
                                          .toHex(':')
                                          .toUpper()));
            // A second start presents and prints the same certificate.
            if (first)
                firstFingerprint = fingerprint;
            QCOMPARE(fingerprint, firstFingerprint);

            // A plain request is refused with the address to use instead.
            const Answer plain = plainRooms(port);
            QCOMPARE(plain.status, 400);
            QVERIFY(plain.body.contains(QStringLiteral("https://127.0.0.1:%1").arg(port).toLatin1()));

            p.terminate();
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitCode(), 0);
        }
    }

    void noTlsServesPlainHttpAndWarns() {
        QTemporaryDir data;
        const quint16 port = freePort();
        QProcess p;
        p.start(QStringLiteral(MENDORA_SERVER_BIN),
                {QStringLiteral("--no-tls"), QStringLiteral("--demo"), QStringLiteral("--data"), data.path(),
                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(p.waitForStarted(10000));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += p.readAllStandardError()).contains("PIN 5555"), 20000);
        QVERIFY(log.contains("warning: --no-tls: plain HTTP and WS"));
        QVERIFY(log.contains(
            QStringLiteral("listening on 127.0.0.1:%1 (plain HTTP and WS)").arg(port).toLatin1()));
        QVERIFY(!log.contains("fingerprint"));
        QVERIFY(!QFile::exists(QDir(data.path()).filePath(QStringLiteral("tls-key.pem"))));

        QCOMPARE(plainRooms(port).status, 200);
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    }

    void demoStartAnswersAndStopsCleanly() {
        QTemporaryDir data;
        const quint16 port = freePort();
        QProcess p;
        p.start(QStringLiteral(MENDORA_SERVER_BIN),
                {QStringLiteral("--demo"), QStringLiteral("--data"), data.path(), QStringLiteral("--listen"),
                 QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(p.waitForStarted(10000));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += p.readAllStandardError()).contains("PIN 5555"), 20000);
        // As scripts/run starts it beside the client: plain, as before.
        QVERIFY(log.contains(
            QStringLiteral("listening on 127.0.0.1:%1 (plain HTTP and WS)").arg(port).toLatin1()));
        QVERIFY(!log.contains("warning: --no-tls"));
        for (const char *line : {"drpatel", "PIN 1111", "drlee", "PIN 2222", "maria", "PIN 3333", "tom",
                                 "PIN 4444", "frontdesk"})
            QVERIFY2(log.contains(line), line);

        QFile tokenFile(QDir(data.path()).filePath(QStringLiteral("admin-token")));
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        const QByteArray token = tokenFile.readAll().trimmed();
        QVERIFY(token.size() >= 32);
        QVERIFY2(!log.contains(token), "the admin token is never logged in full");

        const Answer rooms = plainRooms(port);
        QCOMPARE(rooms.status, 200);
        QVERIFY(rooms.body.contains("\"X-Ray\""));
        QTRY_VERIFY_WITH_TIMEOUT((log += p.readAllStandardError()).contains("GET /rooms -> 200"),
                                 5000); // one line per request

        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ExecutableTest)
#include "ExecutableTest.moc"
