/*
 * Ends TLS on a free local port and passes the decrypted bytes on to a plain HTTP server, and that
 * server's answers back. The constructor does the whole set-up in order: certificate, TLS
 * configuration, listening. A failure on the way sets the error text and leaves started() false.
 * After that the event loop drives everything: each accepted socket goes to relay(), which pairs
 * it with a backend socket and ties the two together by signals.
 */
#include "TlsFront.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

TlsFront::TlsFront(quint16 backendPort, QObject *parent) : QObject(parent), m_backend(backendPort) {
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The address is also given as subjectAltName, where clients look when they match the host
    // they asked for.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", key, "-out",
                   cert, "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl could not make the test server's certificate: ") +
                  QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
        return;
    }
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        m_error = keyFile.errorString() + certFile.errorString();
        return;
    }
    m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    m_server.setSslConfiguration(config);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained until it
        // gives null. The cast holds because QSslServer queues QSslSocket objects.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            relay(static_cast<QSslSocket *>(socket));
    });
    m_started = m_server.listen(QHostAddress::LocalHost, 0);
    if (!m_started)
        m_error = m_server.errorString();
}

QString TlsFront::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
}

void TlsFront::trust() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(m_certificate);
    QSslConfiguration::setDefaultConfiguration(config);
}

void TlsFront::relay(QSslSocket *client) {
    // A child of the client socket, so the deleteLater() below frees both.
    auto *backend = new QTcpSocket(client);
    connect(client, &QSslSocket::disconnected, client, [client, backend] {
        backend->disconnectFromHost();
        client->deleteLater();
    });
    connect(client, &QSslSocket::readyRead, backend,
            [client, backend] { backend->write(client->readAll()); });
    connect(backend, &QTcpSocket::readyRead, client,
            [client, backend] { client->write(backend->readAll()); });
    // The server behind closes after its answer (the end of a body without a length): so does the front.
    connect(backend, &QTcpSocket::disconnected, client, [client, backend] {
        // Bytes still unread are passed on first; disconnectFromHost() then closes only after
        // pending data is written.
        client->write(backend->readAll());
        client->disconnectFromHost();
    });
    // The port is read once per connection, so a later setBackendPort() leaves this pair with its
    // old server.
    backend->connectToHost(QHostAddress::LocalHost, m_backend);
    // Bytes that came in before readyRead was connected raise no new signal, so they are sent on
    // here; the socket buffers them until the backend connection stands.
    if (client->bytesAvailable() > 0)
        backend->write(client->readAll());
}
