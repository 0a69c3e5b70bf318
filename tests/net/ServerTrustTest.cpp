#include "net/ServerTrust.h"

#include "TestCertificates.h"
#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "json/CertificateFingerprint.h"

#include <QSignalSpy>

Q_DECLARE_METATYPE(ServerTrust::Verdict)

/// Trust on first use on its own: where a pin is kept, and which TLS errors a pinned certificate
/// passes over. The handshakes themselves are ServerTrustLinkTest's.
class ServerTrustTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QSslCertificate a, b; // two servers' own certificates

    static QString fingerprintOf(const QSslCertificate &certificate) {
        return CertificateFingerprint::ofDer(certificate.toDer());
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(TestCertificates::makeSelfSigned(dir.path(), QStringLiteral("a")));
        QVERIFY(TestCertificates::makeSelfSigned(dir.path(), QStringLiteral("b")));
        a = TestCertificates::load(dir.filePath(QStringLiteral("a.pem")));
        b = TestCertificates::load(dir.filePath(QStringLiteral("b.pem")));
        QVERIFY(!a.isNull() && !b.isNull() && a != b);
    }
    void init() { clearPreferences(); }

    void anAddressIsKeptBySchemeHostAndPort_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("origin");
        QTest::newRow("a path and a capital letter") << "https://Reception.local:8443/rooms"
                                                     << "https://reception.local:8443";
        QTest::newRow("no port: the scheme's") << "https://10.0.0.5"
                                               << "https://10.0.0.5:443";
        QTest::newRow("the live link's wss") << "wss://10.0.0.5:8000/ws"
                                             << "https://10.0.0.5:8000";
        QTest::newRow("plain ws") << "ws://10.0.0.5:8000/ws"
                                  << "http://10.0.0.5:8000";
        QTest::newRow("plain http, no port") << "http://10.0.0.5"
                                             << "http://10.0.0.5:80";
        QTest::newRow("IPv6") << "https://[::1]:8000"
                              << "https://[::1]:8000";
        QTest::newRow("no host") << "https://"
                                 << "";
    }
    void anAddressIsKeptBySchemeHostAndPort() {
        QFETCH(QString, address);
        QFETCH(QString, origin);
        QCOMPARE(ServerTrust::originOf(QUrl(address)), origin);
    }

    void aPinBelongsToItsAddressAlone() {
        const QString one = QStringLiteral("https://192.168.1.100:8000");
        ServerTrust::pin(one, fingerprintOf(a));
        ServerTrust::pin(QStringLiteral("https://192.168.1.101:8000"), fingerprintOf(b));
        QCOMPARE(ServerTrust::pinned(one), fingerprintOf(a));
        QCOMPARE(ServerTrust::pinned(QStringLiteral("https://192.168.1.101:8000")), fingerprintOf(b));
        // Another port, another scheme: other addresses, nothing trusted there.
        QCOMPARE(ServerTrust::pinned(QStringLiteral("https://192.168.1.100:8001")), QString());
        QCOMPARE(ServerTrust::pinned(QStringLiteral("http://192.168.1.100:8000")), QString());
        // A new confirmation takes the old one's place.
        ServerTrust::pin(one, fingerprintOf(b));
        QCOMPARE(ServerTrust::pinned(one), fingerprintOf(b));
        // In the settings under its key, as text, so the next start finds it.
        QVERIFY(
            Preferences::instance().getString(PrefKeys::serverCertificatePins).contains(fingerprintOf(b)));
    }

    void unreadablePinsAreNone() {
        Preferences::instance().setString(PrefKeys::serverCertificatePins, QStringLiteral("not json"));
        QCOMPARE(ServerTrust::pinned(QStringLiteral("https://192.168.1.100:8000")), QString());
        ServerTrust::pin(QStringLiteral("https://192.168.1.100:8000"), fingerprintOf(a));
        QCOMPARE(ServerTrust::pinned(QStringLiteral("https://192.168.1.100:8000")), fingerprintOf(a));
    }

    void whatAPinnedCertificatePassesOver_data() {
        QTest::addColumn<QList<QSslError>>("errors");
        QTest::addColumn<QList<QSslCertificate>>("presented"); // the server's own first, then its issuers
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<ServerTrust::Verdict>("verdict");
        using V = ServerTrust::Verdict;
        using Errors = QList<QSslError>;
        using Chain = QList<QSslCertificate>;
        const QSslError selfSigned(QSslError::SelfSignedCertificate, a);
        const QSslError otherName(QSslError::HostNameMismatch, a);
        const QSslError untrusted(QSslError::CertificateUntrusted, a);
        QTest::newRow("no errors: the system trusts it, no pin needed")
            << Errors{} << Chain{a} << QString() << V::Take;
        QTest::newRow("pinned, self-signed") << Errors{selfSigned} << Chain{a} << fingerprintOf(a) << V::Take;
        QTest::newRow("pinned, self-signed and for another name")
            << Errors{selfSigned, otherName} << Chain{a} << fingerprintOf(a) << V::Take;
        QTest::newRow("pinned, an untrusted root")
            << Errors{untrusted} << Chain{a} << fingerprintOf(a) << V::Take;
        QTest::newRow("pinned, its own authority sent with it and not trusted here")
            << Errors{QSslError(QSslError::SelfSignedCertificateInChain, b)} << Chain{a, b}
            << fingerprintOf(a) << V::Take;
        QTest::newRow("nothing pinned") << Errors{selfSigned} << Chain{a} << QString() << V::Unknown;
        QTest::newRow("another certificate pinned")
            << Errors{selfSigned} << Chain{a} << fingerprintOf(b) << V::Changed;
        QTest::newRow("pinned, but an error about another certificate")
            << Errors{selfSigned, QSslError(QSslError::SelfSignedCertificateInChain, b)} << Chain{a}
            << fingerprintOf(a) << V::Unusable;
        QTest::newRow("pinned, but expired")
            << Errors{selfSigned, QSslError(QSslError::CertificateExpired, a)} << Chain{a} << fingerprintOf(a)
            << V::Unusable;
        QTest::newRow("pinned, but its issuer's signature is bad")
            << Errors{QSslError(QSslError::CertificateSignatureFailed, b)} << Chain{a, b} << fingerprintOf(a)
            << V::Unusable;
        QTest::newRow("an error naming no certificate")
            << Errors{QSslError(QSslError::UnspecifiedError)} << Chain{a} << fingerprintOf(a) << V::Unusable;
        QTest::newRow("no certificate presented")
            << Errors{selfSigned} << Chain{} << fingerprintOf(a) << V::Unusable;
    }
    void whatAPinnedCertificatePassesOver() {
        QFETCH(QList<QSslError>, errors);
        QFETCH(QList<QSslCertificate>, presented);
        QFETCH(QString, pinned);
        QFETCH(ServerTrust::Verdict, verdict);
        QCOMPARE(ServerTrust::judge(errors, presented, pinned), verdict);
    }

    void aRefusalNamesTheAddressAndBothFingerprints() {
        const QUrl url(QStringLiteral("https://192.168.1.100:8000/users/login"));
        const QString origin = QStringLiteral("https://192.168.1.100:8000");
        QSignalSpy refused(&ServerTrust::instance(), &ServerTrust::refused);
        const QList<QSslError> errors{QSslError(QSslError::SelfSignedCertificate, a)};

        // Unknown: the presented certificate's fingerprint, to be confirmed.
        auto refusal = ServerTrust::instance().check(url, errors, {a});
        QVERIFY(refusal);
        QCOMPARE(refusal->kind, CertificateRefusal::Kind::Unknown);
        QCOMPARE(refusal->origin, origin);
        QCOMPARE(refusal->presented, fingerprintOf(a));
        QCOMPARE(refusal->pinned, QString());
        QCOMPARE(refused.count(), 1);

        // Pinned: taken, nothing reported.
        ServerTrust::pin(origin, fingerprintOf(a));
        QVERIFY(!ServerTrust::instance().check(url, errors, {a}));
        QCOMPARE(refused.count(), 1);

        // Changed: both fingerprints, and the sentence that says what must happen.
        ServerTrust::pin(origin, fingerprintOf(b));
        refusal = ServerTrust::instance().check(url, errors, {a});
        QVERIFY(refusal);
        QCOMPARE(refusal->kind, CertificateRefusal::Kind::Changed);
        QCOMPARE(refusal->presented, fingerprintOf(a));
        QCOMPARE(refusal->pinned, fingerprintOf(b));
        QCOMPARE(refusal->text(),
                 QStringLiteral("This server's identity has changed: its certificate is not the one this PC "
                                "trusted, so nothing was sent to it. An administrator must confirm the new "
                                "fingerprint before this PC connects again."));
        QCOMPARE(refused.count(), 2);
        QCOMPARE(refused.last().first().value<CertificateRefusal>(), *refusal);
    }

    void aFingerprintIsShownInLinesOfEightPairs() {
        const QString fingerprint = fingerprintOf(a);
        const QString shown = ServerTrust::grouped(fingerprint);
        const QStringList lines = shown.split(u'\n');
        QCOMPARE(lines.size(), 4);
        for (const QString &line : lines)
            QVERIFY2(line.size() == 23 || line.size() == 24, qPrintable(line)); // 8 pairs, a ':' to go on
        QCOMPARE(QString(shown).remove(u'\n'), fingerprint); // read on, the text the server prints
        QCOMPARE(ServerTrust::grouped(QString()), QString());
    }
};

MENDORA_TEST_MAIN(ServerTrustTest)
#include "ServerTrustTest.moc"
