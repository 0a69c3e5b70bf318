#include "json/CertificateFingerprint.h"

#include "TestEnv.h"

#include <QProcess>

class CertificateFingerprintTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void formatsADigest_data() {
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one byte") << QByteArray("\x0a", 1) << QStringLiteral("0A");
        QTest::newRow("zeros kept, letters upper case")
            << QByteArray("\x00\xab\xff\x10", 4) << QStringLiteral("00:AB:FF:10");
    }
    void formatsADigest() {
        QFETCH(QByteArray, digest);
        QFETCH(QString, shown);
        QCOMPARE(CertificateFingerprint::format(digest), shown);
    }

    void isTheSha256OfTheDerBytes() {
        // The SHA-256 of no bytes at all, a known answer.
        QCOMPARE(CertificateFingerprint::ofDer({}),
                 QStringLiteral("E3:B0:C4:42:98:FC:1C:14:9A:FB:F4:C8:99:6F:B9:24:"
                                "27:AE:41:E4:64:9B:93:4C:A4:95:99:1B:78:52:B8:55"));
    }

    // An administrator holds the shown text against OpenSSL's own: they must be the same text.
    void readsAsOpenSslPrintsIt() {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess make;
        make.start(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                    QStringLiteral("-out"), cert, QStringLiteral("-subj"),
                    QStringLiteral("/CN=fingerprint test"), QStringLiteral("-days"), QStringLiteral("1")});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
        QProcess der;
        der.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), cert,
                                              QStringLiteral("-outform"), QStringLiteral("DER")});
        QVERIFY(der.waitForFinished(30000));
        QCOMPARE(der.exitCode(), 0);
        const QByteArray derBytes = der.readAllStandardOutput();
        QVERIFY(derBytes.size() > 100);
        QProcess print;
        print.start(QStringLiteral("openssl"),
                    {QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"),
                     QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
        QVERIFY(print.waitForFinished(30000));
        QCOMPARE(print.exitCode(), 0);
        const QString printed = QString::fromLatin1(print.readAllStandardOutput()).trimmed();
        QVERIFY2(printed.contains(u'='), qPrintable(printed));
        const QString shown = CertificateFingerprint::ofDer(derBytes);
        QCOMPARE(shown.size(), 32 * 3 - 1);
        QCOMPARE(shown, printed.section(u'=', 1));
    }
};

MENDORA_TEST_MAIN(CertificateFingerprintTest)
#include "CertificateFingerprintTest.moc"
