#include "TlsIdentity.h"

#include "json/CertificateFingerprint.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSslSocket>

#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace mendora::server {

namespace {

struct Free {
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

constexpr int kValidDays = 3650;

/// What OpenSSL last complained about, for an error message.
QString openSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

/// Never asks for a passphrase: the server runs unattended, and OpenSSL's own prompt would wait
/// on the console.
int noPassphrase(char *, int, int, void *) {
    return -1;
}

QByteArray bioBytes(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

std::optional<QByteArray> readFile(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

/// A host name as a certificate may carry it: letters, digits, dots, hyphens (and the underscores
/// some Windows PCs have in theirs); anything else is left out of the certificate's names.
bool isPlainHostName(const QString &name) {
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QChar ch : name)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'.' && ch != u'-' && ch != u'_')
            return false;
    return true;
}

/// The names a certificate of this server carries: the PC's host name, and the address clients reach
/// it at when it listens on one; listening on every address, that is loopback too, so a script on the
/// PC itself can check the certificate as https://localhost.
QStringList namesFor(const QString &hostName, const QHostAddress &listenAddress) {
    QStringList names;
    if (isPlainHostName(hostName))
        names << QStringLiteral("DNS:") + hostName;
    const bool everywhere = listenAddress == QHostAddress::Any || listenAddress == QHostAddress::AnyIPv4 ||
                            listenAddress == QHostAddress::AnyIPv6;
    QHostAddress ip = listenAddress;
    bool isV4 = false;
    const quint32 v4 = ip.toIPv4Address(&isV4);
    if (isV4 && !everywhere)
        ip = QHostAddress(v4);
    if (everywhere || ip.isLoopback())
        names << QStringLiteral("DNS:localhost");
    if (everywhere) {
        names << QStringLiteral("IP:127.0.0.1");
        if (listenAddress != QHostAddress::AnyIPv4)
            names << QStringLiteral("IP:::1");
    } else if (!ip.isNull()) {
        names << QStringLiteral("IP:") + ip.toString();
    }
    names.removeDuplicates();
    return names;
}

bool addExtension(X509 *cert, int nid, const QByteArray &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

/// A self-signed certificate for a new P-256 key, as PEM texts of the key and the certificate.
bool makeOwnIdentity(const QString &hostName, const QHostAddress &listenAddress, QByteArray *keyPem,
                     QByteArray *certificatePem, QString *error) {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> cert(X509_new());
    Owned<BIGNUM> serial(BN_new());
    if (!key || !cert || !serial) {
        *error = QStringLiteral("cannot make a key: %1").arg(openSslError());
        return false;
    }
    // A random serial: two certificates this server ever makes never share one.
    const bool made = X509_set_version(cert.get(), 2) == 1 &&
                      BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
                      BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr &&
                      // An hour back: a client whose clock runs a little behind still takes it.
                      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
                      X509_time_adj_ex(X509_getm_notAfter(cert.get()), kValidDays, 0, nullptr) != nullptr &&
                      X509_set_pubkey(cert.get(), key.get()) == 1;
    const QString name = isPlainHostName(hostName) ? hostName : QStringLiteral("mendora-server");
    X509_NAME *subject = X509_get_subject_name(cert.get());
    const QByteArray commonName = name.left(64).toUtf8();
    bool named = made &&
                 X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>("Mendora paging server"),
                                            -1, -1, 0) == 1 &&
                 X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>(commonName.constData()),
                                            -1, -1, 0) == 1 &&
                 X509_set_issuer_name(cert.get(), subject) == 1;
    const QStringList altNames = namesFor(hostName, listenAddress);
    named = named && addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
            addExtension(cert.get(), NID_key_usage, "critical,digitalSignature") &&
            addExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
            addExtension(cert.get(), NID_subject_key_identifier, "hash") &&
            (altNames.isEmpty() ||
             addExtension(cert.get(), NID_subject_alt_name, altNames.join(u',').toLatin1())) &&
            X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!named) {
        *error = QStringLiteral("cannot make a certificate: %1").arg(openSslError());
        return false;
    }
    Owned<BIO> keyOut(BIO_new(BIO_s_mem()));
    Owned<BIO> certOut(BIO_new(BIO_s_mem()));
    if (!keyOut || !certOut ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certOut.get(), cert.get()) != 1) {
        *error = QStringLiteral("cannot write the certificate: %1").arg(openSslError());
        return false;
    }
    *keyPem = bioBytes(keyOut.get());
    *certificatePem = bioBytes(certOut.get());
    return true;
}

/// Reads a certificate file and a key file into an identity; the key must be the certificate's.
std::optional<TlsIdentity> readIdentity(const QString &certificateFile, const QString &keyFile,
                                        QString *error) {
    const auto certificateBytes = readFile(certificateFile, error);
    if (!certificateBytes)
        return std::nullopt;
    const auto keyBytes = readFile(keyFile, error);
    if (!keyBytes)
        return std::nullopt;
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(*certificateBytes, QSsl::Pem);
    if (certificates.isEmpty() || certificates.front().isNull()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(certificateFile);
        return std::nullopt;
    }
    Owned<BIO> keyIn(BIO_new_mem_buf(keyBytes->constData(), int(keyBytes->size())));
    Owned<EVP_PKEY> key(keyIn ? PEM_read_bio_PrivateKey(keyIn.get(), nullptr, noPassphrase, nullptr)
                              : nullptr);
    if (!key) {
        *error = QStringLiteral("%1 holds no private key in PEM without a passphrase (%2)")
                     .arg(keyFile, openSslError());
        return std::nullopt;
    }
    QSsl::KeyAlgorithm algorithm;
    switch (EVP_PKEY_get_base_id(key.get())) {
        case EVP_PKEY_RSA:
            algorithm = QSsl::Rsa;
            break;
        case EVP_PKEY_EC:
            algorithm = QSsl::Ec;
            break;
        default:
            *error = QStringLiteral("%1: only RSA and ECDSA keys are supported").arg(keyFile);
            return std::nullopt;
    }
    const QByteArray der = certificates.front().toDer();
    const auto *derData = reinterpret_cast<const unsigned char *>(der.constData());
    Owned<X509> cert(d2i_X509(nullptr, &derData, long(der.size())));
    if (!cert || X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        *error = QStringLiteral("the key in %1 is not the key of the certificate in %2")
                     .arg(keyFile, certificateFile);
        return std::nullopt;
    }
    // Handed to Qt without its passphrase protection or its original PEM form.
    Owned<BIO> keyOut(BIO_new(BIO_s_mem()));
    if (!keyOut ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        *error = QStringLiteral("cannot read the key in %1: %2").arg(keyFile, openSslError());
        return std::nullopt;
    }
    TlsIdentity identity;
    identity.certificate = certificates.front();
    identity.chain = certificates.mid(1);
    identity.key = QSslKey(bioBytes(keyOut.get()), algorithm, QSsl::Pem, QSsl::PrivateKey);
    identity.certificateFile = certificateFile;
    identity.keyFile = keyFile;
    if (identity.key.isNull()) {
        *error = QStringLiteral("the TLS library cannot use the key in %1").arg(keyFile);
        return std::nullopt;
    }
    return identity;
}

} // namespace

QString TlsIdentity::fingerprint() const {
    return CertificateFingerprint::ofDer(certificate.toDer());
}

QSslConfiguration TlsIdentity::serverConfiguration() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    config.setPrivateKey(key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

std::optional<TlsIdentity> ownTlsIdentity(const QString &dataDir, const QString &hostName,
                                          const QHostAddress &listenAddress, QString *error) {
    const QDir dir(dataDir);
    const QString certificateFile = dir.filePath(QLatin1String(kOwnCertificateFile));
    const QString keyFile = dir.filePath(QLatin1String(kOwnKeyFile));
    const bool haveCertificate = QFile::exists(certificateFile);
    const bool haveKey = QFile::exists(keyFile);
    if (haveCertificate && haveKey)
        return readIdentity(certificateFile, keyFile, error);
    if (haveCertificate != haveKey) {
        // Making a new pair here would change the server's identity behind the administrator's back.
        *error =
            QStringLiteral("%1 is there without %2: put the missing file back, or move both away to have "
                           "a new certificate made")
                .arg(haveCertificate ? certificateFile : keyFile,
                     haveCertificate ? keyFile : certificateFile);
        return std::nullopt;
    }
    QByteArray keyPem;
    QByteArray certificatePem;
    if (!makeOwnIdentity(hostName, listenAddress, &keyPem, &certificatePem, error))
        return std::nullopt;
    // The key first: a certificate on disk always has its key beside it.
    if (!writePrivateFile(keyFile, keyPem, error))
        return std::nullopt;
    if (!writePrivateFile(certificateFile, certificatePem, error)) {
        QFile::remove(keyFile);
        return std::nullopt;
    }
    auto identity = readIdentity(certificateFile, keyFile, error);
    if (identity)
        identity->created = true;
    return identity;
}

std::optional<TlsIdentity> tlsIdentityFromFiles(const QString &certificateFile, const QString &keyFile,
                                                QString *error) {
    return readIdentity(certificateFile, keyFile, error);
}

} // namespace mendora::server
