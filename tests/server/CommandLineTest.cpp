// mendora-server's command line: where TLS is on, and the options that cannot go together.

#include "CommandLine.h"

#include <QTest>

using namespace mendora::server;

class CommandLineTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void tlsByAddressAndOptions_data() {
        QTest::addColumn<QStringList>("args");
        // "https" or "http", "warned" when the log warns of plain HTTP, the practice's own files;
        // or the refusal.
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char *name, const QString &args, const char *outcome) {
            QTest::newRow(name) << args.split(u' ', Qt::SkipEmptyParts) << QString::fromLatin1(outcome);
        };
        row("the default address: every interface", QString(), "https");
        row("every interface", QStringLiteral("--listen 0.0.0.0:8000"), "https");
        row("a LAN address", QStringLiteral("--listen 192.168.1.5:8000"), "https");
        row("every IPv6 interface", QStringLiteral("--listen [::]:8000"), "https");
        row("the network, --tls", QStringLiteral("--listen 0.0.0.0:8000 --tls"), "https");
        row("the network, --demo", QStringLiteral("--listen 0.0.0.0:8000 --demo"), "https");
        row("the network, --no-tls", QStringLiteral("--listen 0.0.0.0:8000 --no-tls"), "http, warned");
        row("the network, --demo --no-tls", QStringLiteral("--listen 192.168.1.5:8000 --demo --no-tls"),
            "http, warned");
        row("loopback", QStringLiteral("--listen 127.0.0.1:8000"), "http");
        row("loopback, --demo (scripts/run)", QStringLiteral("--demo --listen 127.0.0.1:8000"), "http");
        row("localhost", QStringLiteral("--listen localhost:8000"), "http");
        row("IPv6 loopback", QStringLiteral("--listen [::1]:8000"), "http");
        row("loopback, --tls", QStringLiteral("--listen 127.0.0.1:8000 --tls"), "https");
        row("loopback, --demo --tls", QStringLiteral("--listen 127.0.0.1:8000 --demo --tls"), "https");
        row("loopback, --no-tls", QStringLiteral("--listen 127.0.0.1:8000 --no-tls"), "http, warned");
        row("the practice's own certificate, on loopback too",
            QStringLiteral(
                "--listen 127.0.0.1:8000 --tls-cert /etc/practice/cert.pem --tls-key /etc/practice/key.pem"),
            "https, /etc/practice/cert.pem, /etc/practice/key.pem");
        row("the practice's own certificate with --tls",
            QStringLiteral("--tls --tls-cert /c.pem --tls-key /k.pem"), "https, /c.pem, /k.pem");
        row("--tls and --no-tls", QStringLiteral("--tls --no-tls"),
            "--tls and --no-tls cannot both be given");
        row("a certificate without its key", QStringLiteral("--tls-cert /c.pem"),
            "--tls-cert and --tls-key go together: the certificate and its key");
        row("a key without its certificate", QStringLiteral("--tls-key /k.pem"),
            "--tls-cert and --tls-key go together: the certificate and its key");
        row("a certificate with --no-tls", QStringLiteral("--no-tls --tls-cert /c.pem --tls-key /k.pem"),
            "--tls-cert and --tls-key serve HTTPS; they cannot be given with --no-tls");
    }
    void tlsByAddressAndOptions() {
        QFETCH(QStringList, args);
        QFETCH(QString, outcome);
        CommandLine commandLine;
        QVERIFY2(commandLine.parser().parse(QStringList{QStringLiteral("mendora-server")} + args),
                 qPrintable(commandLine.parser().errorText()));
        QString error;
        const auto start = commandLine.read(&error);
        QString got = error;
        if (start) {
            QStringList parts{start->server.tls ? QStringLiteral("https") : QStringLiteral("http")};
            if (start->tlsTurnedOff)
                parts << QStringLiteral("warned");
            if (!start->server.tlsCertificateFile.isEmpty())
                parts << start->server.tlsCertificateFile << start->server.tlsKeyFile;
            got = parts.join(QStringLiteral(", "));
        }
        QCOMPARE(got, outcome);
    }

    void otherOptionsAreReadAsBefore() {
        CommandLine commandLine;
        QVERIFY(commandLine.parser().parse(
            {QStringLiteral("mendora-server"), QStringLiteral("--listen"), QStringLiteral("[::1]:9001"),
             QStringLiteral("--demo"), QStringLiteral("--ping-seconds"), QStringLiteral("5"),
             QStringLiteral("--on-my-way-pause"), QStringLiteral("0"), QStringLiteral("--no-discovery"),
             QStringLiteral("--name"), QStringLiteral("Front desk"), QStringLiteral("--data"),
             QStringLiteral("/var/lib/mendora")}));
        QString error;
        const auto start = commandLine.read(&error);
        QVERIFY2(start.has_value(), qPrintable(error));
        QCOMPARE(start->address, QHostAddress(QStringLiteral("::1")));
        QCOMPARE(start->port, quint16(9001));
        QVERIFY(start->server.demo);
        QCOMPARE(start->server.pingInterval, std::chrono::milliseconds(5000));
        QCOMPARE(start->server.responsePause, std::chrono::milliseconds(0));
        QVERIFY(!start->server.discovery);
        QCOMPARE(start->server.serverName, QStringLiteral("Front desk"));
        QCOMPARE(start->server.dataDir, QStringLiteral("/var/lib/mendora"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
