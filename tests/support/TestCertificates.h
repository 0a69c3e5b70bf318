#pragma once

// Certificates for the client's TLS tests, made with the openssl program into a folder of the test's:
// a self-signed one as a server makes for itself, and a certificate authority of the test's own with
// a server certificate it signed for 127.0.0.1 and localhost.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QtGlobal>

namespace TestCertificates {

/// Runs openssl in the folder; false (with its complaint logged) when it failed.
inline bool openssl(const QStringList &args, const QString &dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

/// NAME.pem and NAME.key: a self-signed P-256 certificate for 127.0.0.1.
inline bool makeSelfSigned(const QString &dir, const QString &name) {
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".pem"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1")},
                   dir);
}

/// The server certificate's key: P-256, or RSA as many a practice's own certificate has.
enum class LeafKey { P256, Rsa };

/// ca.pem (a certificate authority of the test's own), and leaf.pem with leaf.key: a server
/// certificate it signed for 127.0.0.1 and localhost; chain.pem holds the leaf, then the authority.
inline bool makeAuthorityAndLeaf(const QString &dir, LeafKey key = LeafKey::P256) {
    QFile ext(QDir(dir).filePath(QStringLiteral("leaf.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:"
              "FALSE\n");
    ext.close();
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    if (!openssl({s("req"), s("-x509"), s("-newkey"), s("ec"), s("-pkeyopt"), s("ec_paramgen_curve:P-256"),
                  s("-nodes"), s("-keyout"), s("ca.key"), s("-out"), s("ca.pem"), s("-subj"),
                  s("/CN=Mendora Test Authority"), s("-days"), s("2"), s("-addext"),
                  s("basicConstraints=critical,CA:TRUE"), s("-addext"), s("keyUsage=critical,keyCertSign")},
                 dir) ||
        !openssl(QStringList{s("req"), s("-newkey")} +
                     (key == LeafKey::Rsa
                          ? QStringList{s("rsa:2048")}
                          : QStringList{s("ec"), s("-pkeyopt"), s("ec_paramgen_curve:P-256")}) +
                     QStringList{s("-nodes"), s("-keyout"), s("leaf.key"), s("-out"), s("leaf.csr"),
                                 s("-subj"), s("/CN=127.0.0.1")},
                 dir) ||
        !openssl({s("x509"), s("-req"), s("-in"), s("leaf.csr"), s("-CA"), s("ca.pem"), s("-CAkey"),
                  s("ca.key"), s("-set_serial"), s("11"), s("-days"), s("2"), s("-extfile"), s("leaf.ext"),
                  s("-out"), s("leaf.pem")},
                 dir))
        return false;
    QFile chain(QDir(dir).filePath(QStringLiteral("chain.pem")));
    QFile leaf(QDir(dir).filePath(QStringLiteral("leaf.pem")));
    QFile ca(QDir(dir).filePath(QStringLiteral("ca.pem")));
    if (!chain.open(QIODevice::WriteOnly) || !leaf.open(QIODevice::ReadOnly) || !ca.open(QIODevice::ReadOnly))
        return false;
    chain.write(leaf.readAll() + ca.readAll());
    return true;
}

/// The first certificate of a PEM file (a null one when there is none).
inline QSslCertificate load(const QString &path) {
    const QList<QSslCertificate> all = QSslCertificate::fromPath(path, QSsl::Pem);
    return all.isEmpty() ? QSslCertificate() : all.front();
}

} // namespace TestCertificates
