// The client's requests and live link against the reference server serving TLS: a certificate is
// taken only as ServerTrust decides, and a refused one ends the handshake before anything is sent.
#include "InProcessServer.h"
#include "TestCertificates.h"
#include "TestEnv.h"
#include "core/Timings.h"
#include "net/LiveLink.h"
#include "net/PagingApi.h"
#include "net/ServerTrust.h"

#include <QHttpServerRequest>
#include <QSslConfiguration>

using namespace std::chrono_literals;
using mendora::server::ServerOptions;

namespace {
/// What reached the server: "{path} session={X-MD-Session} body={body}" per request.
struct Reached {
    QStringList lines;
    [[nodiscard]] bool anyContains(const QString &text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const QString &l) { return l.contains(text); });
    }
};

std::function<void(ServerOptions &)> tlsRecordedBy(Reached &reached, QString certificate = {},
                                                   QString key = {}) {
    return [&reached, certificate, key](ServerOptions &o) {
        o.tls = true;
        o.tlsCertificateFile = certificate;
        o.tlsKeyFile = key;
        o.onRequest = [&reached](const QHttpServerRequest &request) {
            reached.lines << QStringLiteral("%1 session=%2 body=%3")
                                 .arg(request.url().path(),
                                      QString::fromLatin1(request.value("x-md-session")),
                                      QString::fromUtf8(request.body()));
        };
    };
}

HttpResponse signInOver(const PagingApi &api) {
    return QCoro::waitFor(api.login(QStringLiteral("drpatel"), QStringLiteral("1111"), QString(), 5s));
}
} // namespace

class ServerTrustLinkTest : public QObject {
    Q_OBJECT
    TimeContext time;

    static QString fingerprintOf(InProcessServer &server) { return server.server().tls()->fingerprint(); }

  private Q_SLOTS:
    void init() { clearPreferences(); }

    void anUnknownCertificateEndsTheHandshakeBeforeThePin() {
        Reached reached;
        InProcessServer server(1min, tlsRecordedBy(reached));
        QVERIFY2(server.started(), qPrintable(server.error()));
        QVERIFY(server.baseUrl().startsWith(u"https://"));
        PagingApi api(server.baseUrl(), time.timings);
        api.useSession(QStringLiteral("a-session-token"));

        const HttpResponse answer = signInOver(api);
        QVERIFY(!answer.answered());
        QVERIFY(answer.refusal);
        QCOMPARE(answer.refusal->kind, CertificateRefusal::Kind::Unknown);
        QCOMPARE(answer.refusal->presented, fingerprintOf(server));
        QCOMPARE(answer.refusal->origin, server.baseUrl());
        QCOMPARE(answer.error, answer.refusal->text());
        QCOMPARE(PagingApi::unreachableText(answer), answer.refusal->text());
        const HttpResponse chat = QCoro::waitFor(api.chatHistory(10)); // one that carries the session
        QVERIFY(chat.refusal);
        QCOMPARE(reached.lines, QStringList()); // not the PIN, not the session: nothing at all
    }

    void aPinnedCertificateIsTakenAndAnotherRefusedAsChanged() {
        Reached reached;
        InProcessServer server(1min, tlsRecordedBy(reached));
        QVERIFY(server.started());
        const PagingApi api(server.baseUrl(), time.timings);
        ServerTrust::pin(ServerTrust::originOf(QUrl(server.baseUrl())), fingerprintOf(server));
        const HttpResponse signedIn = signInOver(api);
        QCOMPARE(signedIn.status, 200);
        QVERIFY(reached.anyContains(QStringLiteral("/users/login")));

        // The server's certificate is replaced: the pin no longer matches.
        const QString before = fingerprintOf(server);
        server.stop();
        QVERIFY(QFile::remove(QDir(server.dataDir()).filePath(QStringLiteral("tls-certificate.pem"))));
        QVERIFY(QFile::remove(QDir(server.dataDir()).filePath(QStringLiteral("tls-key.pem"))));
        QVERIFY(server.restart());
        QVERIFY(fingerprintOf(server) != before);
        reached.lines.clear();
        const HttpResponse refused = signInOver(api);
        QVERIFY(refused.refusal);
        QCOMPARE(refused.refusal->kind, CertificateRefusal::Kind::Changed);
        QCOMPARE(refused.refusal->pinned, before);
        QCOMPARE(refused.refusal->presented, fingerprintOf(server));
        QCOMPARE(reached.lines, QStringList());
        // The pin stays the confirmed one until someone confirms the new certificate.
        QCOMPARE(ServerTrust::pinned(ServerTrust::originOf(QUrl(server.baseUrl()))), before);
    }

    void theLiveLinkGoesOverWssWithAPinAndStaysDownWithout() {
        Reached reached;
        InProcessServer server(1min, tlsRecordedBy(reached));
        QVERIFY(server.started());
        TimeContext quick;
        quick.timings.reconnectShort = 20ms;
        LiveLink link(server.baseUrl(), quick);
        QCOMPARE(LiveLink::wsUrl(server.baseUrl()),
                 QStringLiteral("wss://127.0.0.1:%1/ws").arg(server.port()));
        link.setSessionToken(QStringLiteral("the-session"));
        QSignalSpy refused(&link, &LiveLink::certificateRefused);

        link.connectLink();
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().value<CertificateRefusal>().presented, fingerprintOf(server));
        QVERIFY(link.refusal());
        QVERIFY(!link.connected());
        QVERIFY(!link.isReconnectPending()); // down, not trying again by itself
        QTest::qWait(100);                   // more than a reconnect's delay
        QCOMPARE(refused.count(), 1);
        QCOMPARE(reached.lines, QStringList()); // the upgrade with its session never went out

        ServerTrust::pin(ServerTrust::originOf(QUrl(server.baseUrl())), fingerprintOf(server));
        const HttpResponse signedIn = signInOver(PagingApi(server.baseUrl(), time.timings));
        QCOMPARE(signedIn.status, 200);
        const QString token = QString::fromStdString(Json::parse(signedIn.body.toStdString())["token"]);
        link.setSessionToken(token);
        QSignalSpy up(&link, &LiveLink::linkUp);
        link.retryNow();
        QTRY_COMPARE(up.count(), 1); // INIT arrived over TLS
        QVERIFY(!link.refusal());
        QVERIFY(reached.anyContains(QStringLiteral("/ws session=") + token));
        link.close();
    }

    void aPlainAddressOfAnHttpsServerIsToldItsHttpsAddress() {
        Reached reached;
        InProcessServer server(1min, tlsRecordedBy(reached));
        QVERIFY(server.started());
        const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        const HttpResponse answer = QCoro::waitFor(PagingApi(plain, time.timings).probe());
        QVERIFY(!answer.answered());
        QCOMPARE(answer.httpsUrl, server.baseUrl());
        QCOMPARE(answer.error,
                 QStringLiteral("This server only answers over HTTPS: use %1 as the server address.")
                     .arg(server.baseUrl()));
        QCOMPARE(PagingApi::unreachableText(answer), answer.error);
        QCOMPARE(reached.lines, QStringList()); // refused unread, never served
    }

    // (Escaped strings: moc reads a "//" in a raw string as a comment.)
    void theHttpsAddressMustBeTheHostThatWasAsked_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("taken");
        QTest::newRow("the host asked")
            << QByteArray("{\"https_url\":\"https://10.0.0.5:8000\"}") << "https://10.0.0.5:8000";
        QTest::newRow("another host") << QByteArray("{\"https_url\":\"https://evil.example:8000\"}") << "";
        QTest::newRow("not https") << QByteArray("{\"https_url\":\"http://10.0.0.5:8000\"}") << "";
        QTest::newRow("with a path") << QByteArray("{\"https_url\":\"https://10.0.0.5:8000/x\"}") << "";
        QTest::newRow("no address, only a detail") << QByteArray("{\"detail\":\"Bad request\"}") << "";
    }
    void theHttpsAddressMustBeTheHostThatWasAsked() {
        QFETCH(QByteArray, body);
        QFETCH(QString, taken);
        HttpResponse answer;
        answer.status = 400;
        answer.body = body;
        const HttpResponse read =
            PagingApi::readHttpsRefusal(answer, QUrl(QStringLiteral("http://10.0.0.5:8000/rooms")));
        QCOMPARE(read.httpsUrl, taken);
        QCOMPARE(read.answered(), taken.isEmpty()); // otherwise a 400 as any other
    }

    // Last: it changes what the process trusts.
    void aCertificateOfATrustedAuthorityNeedsNoPin() {
        QTemporaryDir dir;
        QVERIFY(TestCertificates::makeAuthorityAndLeaf(dir.path()));
        Reached reached;
        InProcessServer server(1min, tlsRecordedBy(reached, dir.filePath(QStringLiteral("chain.pem")),
                                                   dir.filePath(QStringLiteral("leaf.key"))));
        QVERIFY2(server.started(), qPrintable(server.error()));
        const PagingApi api(server.baseUrl(), time.timings);

        // Before the authority is trusted, this is a certificate like any other unknown one. (Asked
        // by the live link: HTTP connections to one server share their TLS context, which keeps the
        // authorities it started with.)
        {
            LiveLink unknown(server.baseUrl(), time);
            QSignalSpy refused(&unknown, &LiveLink::certificateRefused);
            unknown.connectLink();
            QTRY_COMPARE(refused.count(), 1);
            QCOMPARE(refused.first().first().value<CertificateRefusal>().kind,
                     CertificateRefusal::Kind::Unknown);
        }

        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(TestCertificates::load(dir.filePath(QStringLiteral("ca.pem"))));
        QSslConfiguration::setDefaultConfiguration(config);
        QSignalSpy refusals(&ServerTrust::instance(), &ServerTrust::refused);
        QCOMPARE(QCoro::waitFor(api.probe()).status, 200);
        const HttpResponse signedIn = signInOver(api);
        QCOMPARE(signedIn.status, 200);
        LiveLink link(server.baseUrl(), time);
        link.setSessionToken(QString::fromStdString(Json::parse(signedIn.body.toStdString())["token"]));
        QSignalSpy up(&link, &LiveLink::linkUp);
        link.connectLink();
        QTRY_COMPARE(up.count(), 1);
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(Preferences::instance().contains(PrefKeys::serverCertificatePins), false); // nothing pinned
        link.close();
    }
};

MENDORA_TEST_MAIN(ServerTrustLinkTest)
#include "ServerTrustLinkTest.moc"
