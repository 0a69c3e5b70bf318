// HTTPS and WSS: the server's own certificate (made once, kept private, reused), a practice's own,
// every kind of route and the live link over TLS, the refusal of plain requests, and discovery's
// scheme and fingerprint. The test's clients pin the certificate's fingerprint, as a client does after
// its first connection: any other certificate fails.

#include "ServerHarness.h"
#include "TestCertificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSslKey>
#include <QSysInfo>
#include <QTest>
#include <QUdpSocket>

using namespace mendora::server;
using namespace mendora::server::test;

namespace {

/// The fingerprint as the client's dialog shows it, worked out here on its own.
QString sha256Of(const QSslCertificate &certificate) {
    return QString::fromLatin1(
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex(':').toUpper());
}

QSslCertificate certificateIn(const QString &path) {
    return TestCertificates::load(path);
}

void tlsOn(ServerOptions &o) {
    o.tls = true;
}

/// A practice's own certificate as a practice would have one: a CA of its own and, signed by it, an
/// RSA certificate for 127.0.0.1; chain.pem holds the certificate and then the CA. Beside them, the
/// same key behind a passphrase, and a key of another certificate.
bool makePracticeCertificate(const QString &dir) {
    using TestCertificates::openssl;
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    return TestCertificates::makeAuthorityAndLeaf(dir, TestCertificates::LeafKey::Rsa) &&
           openssl({s("pkey"), s("-in"), s("leaf.key"), s("-aes256"), s("-passout"), s("pass:secret"),
                    s("-out"), s("locked.key")},
                   dir) &&
           openssl({s("genpkey"), s("-algorithm"), s("EC"), s("-pkeyopt"), s("ec_paramgen_curve:P-256"),
                    s("-out"), s("other.key")},
                   dir);
}

/// One exchange over a plain TCP connection: the bytes sent, the whole answer (head and body).
struct PlainAnswer {
    QByteArray head;
    Json json;
};
std::optional<PlainAnswer> plainExchange(quint16 port, const QByteArray &request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return std::nullopt;
    socket.write(request);
    QByteArray bytes;
    const auto complete = [&] {
        bytes += socket.readAll();
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = bytes.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        return bytes.size() >= end + 4 + length;
    };
    if (!QTest::qWaitFor(complete, 5000))
        return std::nullopt;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QByteArray body = bytes.mid(end + 4);
    return PlainAnswer{bytes.left(end), Json::parse(body.begin(), body.end(), nullptr, false)};
}

/// A discovery answer from the server's UDP port.
Json discover(quint16 port) {
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    socket.writeDatagram(
        R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":"00112233445566778899aabbccddeeff"})",
        QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, 5000))
        return nullptr;
    const QByteArray data = socket.receiveDatagram().data();
    return Json::parse(data.begin(), data.end(), nullptr, false);
}

} // namespace

class TlsTest : public QObject {
    Q_OBJECT

  private:
    /// A TLS server with one room, one alert type and alice signed in, its certificate pinned.
    std::unique_ptr<ServerHarness> pinnedServer() {
        auto h = std::make_unique<ServerHarness>(tlsOn);
        h->pin(sha256Of(certificateIn(QDir(h->dataDir()).filePath(QStringLiteral("tls-certificate.pem")))));
        return h;
    }

    QTemporaryDir m_practice; // the practice's own certificate and the faulty files beside it

  private Q_SLOTS:
    void initTestCase() { QVERIFY(makePracticeCertificate(m_practice.path())); }

    void ownCertificateIsMadeOnceAndKeptPrivate() {
        ServerHarness h(tlsOn);
        const auto &tls = h.server().tls();
        QVERIFY(tls.has_value());
        QVERIFY(tls->created);
        const QDir data(h.dataDir());
        const QString keyFile = data.filePath(QStringLiteral("tls-key.pem"));
        const QString certificateFile = data.filePath(QStringLiteral("tls-certificate.pem"));
        QCOMPARE(tls->keyFile, keyFile);
        QCOMPARE(tls->certificateFile, certificateFile);
        for (const QString &file : {keyFile, certificateFile})
            QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     QFile::ReadOwner | QFile::WriteOwner);

        // A P-256 key, and a self-signed certificate naming this host and the address it listens on.
        QFile keyIn(keyFile);
        QVERIFY(keyIn.open(QIODevice::ReadOnly));
        const QSslKey key(keyIn.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        QVERIFY(!key.isNull());
        QCOMPARE(key.length(), 256);
        const QSslCertificate certificate = certificateIn(certificateFile);
        QCOMPARE(certificate, tls->certificate);
        QCOMPARE(certificate.issuerDisplayName(), certificate.subjectDisplayName());
        QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName),
                 QStringList{QSysInfo::machineHostName()});
        // The certificate is the key's: OpenSSL derives the same public key from the key file.
        QProcess pub;
        pub.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout")});
        QVERIFY(pub.waitForFinished(30000));
        QCOMPARE(pub.exitCode(), 0);
        QCOMPARE(pub.readAllStandardOutput().trimmed(), certificate.publicKey().toPem().trimmed());
        const auto names = certificate.subjectAlternativeNames();
        QCOMPARE(names.values(QSsl::IpAddressEntry), QStringList{QStringLiteral("127.0.0.1")});
        QVERIFY2(names.values(QSsl::DnsEntry).contains(QSysInfo::machineHostName()),
                 qPrintable(QSysInfo::machineHostName()));
        QVERIFY(certificate.expiryDate() > QDateTime::currentDateTimeUtc().addYears(9));
        QCOMPARE(tls->fingerprint(), sha256Of(certificate));

        // A second start reads the same identity back; it makes no new one.
        h.restart();
        QVERIFY(h.server().tls().has_value());
        QVERIFY(!h.server().tls()->created);
        QCOMPARE(h.server().tls()->fingerprint(), sha256Of(certificate));
        QCOMPARE(certificateIn(certificateFile), certificate);
    }

    void ownCertificateNamesThisPc_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("commonName");
        QTest::addColumn<QStringList>("dnsNames");
        QTest::addColumn<QStringList>("addresses");
        const QString localhost = QStringLiteral("localhost");
        QTest::newRow("every IPv4 address: loopback too")
            << "frontdesk"
            << "0.0.0.0"
            << "frontdesk" << QStringList{QStringLiteral("frontdesk"), localhost}
            << QStringList{QStringLiteral("127.0.0.1")};
        QTest::newRow("every address") << "frontdesk"
                                       << "::"
                                       << "frontdesk" << QStringList{QStringLiteral("frontdesk"), localhost}
                                       << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
        QTest::newRow("one LAN address") << "frontdesk"
                                         << "192.168.1.5"
                                         << "frontdesk" << QStringList{QStringLiteral("frontdesk")}
                                         << QStringList{QStringLiteral("192.168.1.5")};
        QTest::newRow("loopback") << "frontdesk"
                                  << "127.0.0.1"
                                  << "frontdesk" << QStringList{QStringLiteral("frontdesk"), localhost}
                                  << QStringList{QStringLiteral("127.0.0.1")};
        QTest::newRow("a host name no certificate can carry")
            << "Front Desk, Op 1"
            << "192.168.1.5"
            << "mendora-server" << QStringList() << QStringList{QStringLiteral("192.168.1.5")};
    }
    void ownCertificateNamesThisPc() {
        QFETCH(QString, host);
        QFETCH(QString, listen);
        QFETCH(QString, commonName);
        QFETCH(QStringList, dnsNames);
        QFETCH(QStringList, addresses);
        QTemporaryDir data;
        QString error;
        const auto identity = ownTlsIdentity(data.path(), host, QHostAddress(listen), &error);
        QVERIFY2(identity.has_value(), qPrintable(error));
        QCOMPARE(identity->certificate.subjectInfo(QSslCertificate::CommonName), QStringList{commonName});
        const auto names = identity->certificate.subjectAlternativeNames();
        QStringList dns = names.values(QSsl::DnsEntry);
        QStringList ips = names.values(QSsl::IpAddressEntry);
        dns.sort();
        ips.sort();
        dnsNames.sort();
        addresses.sort();
        QCOMPARE(dns, dnsNames);
        QCOMPARE(ips, addresses);
    }

    void routesAnswerOverHttps_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<int>("status");
        QTest::newRow("sign-in, answered from the PIN worker")
            << QByteArray("POST") << QStringLiteral("/users/login")
            << signInBody(QStringLiteral("alice"), QStringLiteral("1111")) << "nobody" << 200;
        QTest::newRow("the history, with the session header")
            << QByteArray("GET") << QStringLiteral("/pages") << QByteArray() << "alice" << 200;
        QTest::newRow("the history, without a session")
            << QByteArray("GET") << QStringLiteral("/pages") << QByteArray() << "nobody" << 401;
        QTest::newRow("an admin route, with the admin token")
            << QByteArray("POST") << QStringLiteral("/admin/rooms")
            << dumpBytes(Json{{"name", "Op 9"}, {"color", "#1565C0"}}) << "admin" << 201;
        QTest::newRow("no such route")
            << QByteArray("GET") << QStringLiteral("/nowhere") << QByteArray() << "alice" << 404;
        QTest::newRow("an endless body, cut off as it is decrypted")
            << QByteArray("POST") << QStringLiteral("/users/login") << QByteArray(300 * 1024, 'x') << "nobody"
            << 413;
    }
    void routesAnswerOverHttps() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, caller);
        QFETCH(int, status);
        const auto h = pinnedServer();
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111")) > 0);
        const Headers headers = caller == u"alice"
                                    ? h->session(QStringLiteral("alice"), QStringLiteral("1111"))
                                : caller == u"admin" ? h->admin()
                                                     : noSession();
        QVERIFY(h->base().startsWith(u"https://"));
        const HttpResult r = h->send(method, path, body, headers);
        QCOMPARE(r.status, status);
        QVERIFY2(!r.json.is_discarded(), r.body.constData());
        QCOMPARE(h->lastTls().peerCertificate(), h->server().tls()->certificate);
        // (A connection cut off over its endless body has no session left to ask by then.)
        const QSsl::SslProtocol protocol = h->lastTls().sessionProtocol();
        if (status != 413)
            QVERIFY2(protocol == QSsl::TlsV1_2 || protocol == QSsl::TlsV1_3,
                     QByteArray::number(int(protocol)));
    }

    void anotherCertificateIsNotAccepted() {
        QStringList reached; // every request the server read: method, path and session
        ServerHarness h([&reached](ServerOptions &o) {
            o.tls = true;
            o.onRequest = [&reached](const QHttpServerRequest &request) {
                reached << QStringLiteral("%1 %2 %3")
                               .arg(int(request.method()))
                               .arg(request.url().path(), QString::fromLatin1(request.value("x-md-session")));
            };
        });
        // A pin of some other certificate: the request fails in the handshake, nothing is answered.
        QString other = h.server().tls()->fingerprint();
        other[0] = other[0] == u'0' ? u'1' : u'0';
        h.pin(other);
        const HttpResult r =
            h.post(QStringLiteral("/users/login"), Json{{"username", "alice"}, {"pin", "1111"}},
                   {{"X-MD-Session", "a-session-token"}});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
        WsClient link;
        link.pin(other);
        QVERIFY(!link.open(h.wsUrl(), QStringLiteral("a-session-token")));
        // Neither the PIN nor the session left the client: the server read no request at all.
        QCOMPARE(reached, QStringList());

        // With the right pin the same request reaches it, session and all.
        h.pin(h.server().tls()->fingerprint());
        QCOMPARE(h.get(QStringLiteral("/pages"), {{"X-MD-Session", "a-session-token"}}).status, 401);
        QCOMPARE(reached.size(), 1);
        QVERIFY2(reached.front().endsWith(QStringLiteral("/pages a-session-token")),
                 qPrintable(reached.front()));
    }

    void liveLinkRunsOverWss() {
        const auto h = pinnedServer();
        const qint64 room = h->addRoom(QStringLiteral("Op 1"));
        const qint64 type = h->addType(QStringLiteral("Doctor Needed"));
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111")) > 0);
        const QString token = h->signInByDefault(QStringLiteral("alice"), QStringLiteral("1111"));
        QVERIFY(!token.isEmpty());
        QCOMPARE(h->wsUrl().scheme(), QStringLiteral("wss"));

        WsClient link;
        link.pin(h->server().tls()->fingerprint());
        QVERIFY(link.open(h->wsUrl(), token));
        const auto init = link.next("INIT");
        QVERIFY(init.has_value());
        QCOMPARE(link.socket().sslConfiguration().peerCertificate(), h->server().tls()->certificate);
        QCOMPARE(h->post(QStringLiteral("/pages"), Json{{"room_id", room}, {"button_type_id", type}}).status,
                 200);
        const auto page = link.next("PAGE");
        QVERIFY(page.has_value());
        JCOMPARE((*page)["room"], "Op 1");
    }

    void plainRequestsAreRefusedWithTheHttpsAddress_data() {
        QTest::addColumn<QByteArray>("request"); // PORT stands for the server's port
        QTest::addColumn<QString>("url");
        QTest::newRow("a request naming the host and port")
            << QByteArray("GET /rooms HTTP/1.1\r\nHost: frontdesk.local:PORT\r\n\r\n")
            << "https://frontdesk.local:PORT";
        QTest::newRow("a sign-in with its PIN")
            << QByteArray(
                   "POST /users/login HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Type: application/json\r\n"
                   "Content-Length: "
                   "52\r\n\r\n{\"username\":\"alice\",\"pin\":\"9999\",\"display_name\":\"x\"}")
            << "https://127.0.0.1:PORT";
        QTest::newRow("a host without a port: the port is this one")
            << QByteArray("GET /rooms HTTP/1.1\r\nhost: 192.168.1.5\r\n\r\n") << "https://192.168.1.5:PORT";
        QTest::newRow("an IPv6 host")
            << QByteArray("GET / HTTP/1.1\r\nHost: [fe80::1]\r\n\r\n") << "https://[fe80::1]:PORT";
        QTest::newRow("no host named: the address it reached")
            << QByteArray("GET /rooms HTTP/1.0\r\n\r\n") << "https://127.0.0.1:PORT";
        QTest::newRow("a host header that names no host")
            << QByteArray("GET /rooms HTTP/1.1\r\nHost: a\"b <c>\r\n\r\n") << "https://127.0.0.1:PORT";
        QTest::newRow("a plain live link")
            << QByteArray(
                   "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            << "https://127.0.0.1:PORT";
    }
    void plainRequestsAreRefusedWithTheHttpsAddress() {
        QFETCH(QByteArray, request);
        QFETCH(QString, url);
        const auto h = pinnedServer();
        QVERIFY(h->addUser(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("1111")) > 0);
        const QByteArray port = QByteArray::number(h->server().port());
        url.replace(QStringLiteral("PORT"), QString::fromLatin1(port));

        const auto answer = plainExchange(h->server().port(), request.replace("PORT", port));
        QVERIFY(answer.has_value());
        QVERIFY2(answer->head.startsWith("HTTP/1.1 400 "), answer->head.constData());
        QVERIFY(answer->head.toLower().contains("\r\nconnection: close"));
        QVERIFY(answer->head.toLower().contains("\r\ncontent-type: application/json"));
        JCOMPARE(answer->json, (Json{{"detail", "This server only answers over HTTPS: " + url.toStdString()},
                                     {"https_url", url.toStdString()}}));
        // Nothing was served: the wrong PIN of the plain sign-in was never checked.
        QCOMPARE(h->server().loginFailureEntries(), 0);
        // And the port goes on serving HTTPS.
        QCOMPARE(h->get(QStringLiteral("/pages"), noSession()).status, 401);
    }

    void aPlainClientReadsTheRefusal() {
        ServerHarness h(tlsOn);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/rooms").arg(h.server().port()))));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        const QByteArray body = reply->readAll();
        const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
        JCOMPARE(json["https_url"],
                 QStringLiteral("https://127.0.0.1:%1").arg(h.server().port()).toStdString());
        reply->deleteLater();
    }

    void practiceCertificateIsServed() {
        const QDir files(m_practice.path());
        ServerHarness h([&](ServerOptions &o) {
            o.tls = true;
            o.tlsCertificateFile = files.filePath(QStringLiteral("chain.pem"));
            o.tlsKeyFile = files.filePath(QStringLiteral("leaf.key"));
        });
        const QSslCertificate leaf = certificateIn(files.filePath(QStringLiteral("leaf.pem")));
        const QSslCertificate ca = certificateIn(files.filePath(QStringLiteral("ca.pem")));
        QCOMPARE(h.server().tls()->certificate, leaf);
        QVERIFY(!h.server().tls()->created);
        QCOMPARE(h.server().tls()->fingerprint(), sha256Of(leaf));
        // The server makes no certificate of its own beside it.
        QVERIFY(!QFile::exists(QDir(h.dataDir()).filePath(QStringLiteral("tls-key.pem"))));
        QVERIFY(!QFile::exists(QDir(h.dataDir()).filePath(QStringLiteral("tls-certificate.pem"))));

        // A client that trusts the practice's CA takes it with no error at all: the chain is served.
        QNetworkAccessManager nam;
        int errors = 0;
        connect(&nam, &QNetworkAccessManager::sslErrors, this, [&errors] { ++errors; });
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/rooms").arg(h.server().port())));
        QSslConfiguration trustingTheCa = QSslConfiguration::defaultConfiguration();
        trustingTheCa.setCaCertificates({ca});
        request.setSslConfiguration(trustingTheCa);
        QNetworkReply *reply = nam.get(request);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(errors, 0);
        QCOMPARE(reply->sslConfiguration().peerCertificate(), leaf);
        QVERIFY(reply->sslConfiguration().peerCertificateChain().contains(ca));
        reply->deleteLater();
    }

    void unusableCertificatesStopTheStart_data() {
        QTest::addColumn<QString>("certificate"); // in the test's folder; "" for the server's own
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ownLeftBehind"); // the one own file in the data folder
        QTest::addColumn<QString>("error");
        QTest::newRow("the key of another certificate") << "chain.pem"
                                                        << "other.key"
                                                        << ""
                                                        << "is not the key of the certificate";
        QTest::newRow("a key behind a passphrase") << "chain.pem"
                                                   << "locked.key"
                                                   << ""
                                                   << "without a passphrase";
        QTest::newRow("a key file that is no key") << "chain.pem"
                                                   << "leaf.pem"
                                                   << ""
                                                   << "holds no private key";
        QTest::newRow("a certificate file that is no certificate") << "leaf.key"
                                                                   << "leaf.key"
                                                                   << ""
                                                                   << "holds no PEM certificate";
        QTest::newRow("a file that is not there") << "missing.pem"
                                                  << "leaf.key"
                                                  << ""
                                                  << "cannot read";
        QTest::newRow("the server's own certificate without its key") << ""
                                                                      << ""
                                                                      << "tls-certificate.pem"
                                                                      << "move both away";
        QTest::newRow("the server's own key without its certificate") << ""
                                                                      << ""
                                                                      << "tls-key.pem"
                                                                      << "move both away";
    }
    void unusableCertificatesStopTheStart() {
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        QFETCH(QString, ownLeftBehind);
        QFETCH(QString, error);
        const QDir files(m_practice.path());
        QTemporaryDir data;
        if (!ownLeftBehind.isEmpty())
            QVERIFY(QFile::copy(files.filePath(QStringLiteral("leaf.pem")),
                                QDir(data.path()).filePath(ownLeftBehind)));
        ServerOptions options;
        options.dataDir = data.path();
        options.tls = true;
        if (!certificate.isEmpty()) {
            options.tlsCertificateFile = files.filePath(certificate);
            options.tlsKeyFile = files.filePath(key);
        }
        PagingServer server(options);
        QString why;
        QVERIFY(!server.start(QHostAddress::LocalHost, 0, &why));
        QVERIFY2(why.contains(error), qPrintable(why));
        // Nothing was made in place of what is missing.
        QCOMPARE(QDir(data.path()).entryList({QStringLiteral("tls-*")}, QDir::Files).size(),
                 ownLeftBehind.isEmpty() ? 0 : 1);
    }

    void discoveryAnswersTellTheSchemeAndFingerprint() {
        ServerHarness tls(tlsOn);
        const Json secure = discover(tls.server().port());
        QVERIFY2(secure.is_object(), "no discovery answer");
        for (const char *key : {"protocol", "version", "id", "name", "port", "nonce"})
            QVERIFY2(secure.contains(key), key);
        JCOMPARE(secure["port"], tls.server().port());
        JCOMPARE(secure["scheme"], "https");
        JCOMPARE(secure["fingerprint"], tls.server().tls()->fingerprint().toStdString());

        ServerHarness plain;
        const Json open = discover(plain.server().port());
        QVERIFY2(open.is_object(), "no discovery answer");
        JCOMPARE(open["scheme"], "http");
        QVERIFY(!open.contains("fingerprint"));
    }
};

QTEST_GUILESS_MAIN(TlsTest)
#include "TlsTest.moc"
