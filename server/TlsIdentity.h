#pragma once
// The certificate and key the server presents when it serves HTTPS and WSS: its own, made on the
// first start and kept in the data folder, or a practice's own from two files.

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

namespace mendora::server {

struct TlsIdentity {
    QSslCertificate certificate;  // the server's own, the first in its file
    QList<QSslCertificate> chain; // what followed it in the file: the issuers of a practice's own
    QSslKey key;
    QString certificateFile;
    QString keyFile;
    bool created = false; // made on this start

    /// What clients pin and people compare: see CertificateFingerprint.
    [[nodiscard]] QString fingerprint() const;
    /// A server side configuration presenting this identity (TLS 1.2 or later, no client
    /// certificates asked for).
    [[nodiscard]] QSslConfiguration serverConfiguration() const;
};

/// The server's own certificate and key file names in its data folder.
inline constexpr const char *kOwnCertificateFile = "tls-certificate.pem";
inline constexpr const char *kOwnKeyFile = "tls-key.pem";

/// @brief The server's own identity in the data folder: read when both files are there; made when
/// neither is (an ECDSA P-256 key and a self-signed certificate for ten years naming the host, and
/// the listen address when it is one address, or localhost, 127.0.0.1 and ::1 when it listens on
/// every address), both files readable by the server's user only.
/// One file without the other is an error: a new certificate is made only when both are moved away.
std::optional<TlsIdentity> ownTlsIdentity(const QString &dataDir, const QString &hostName,
                                          const QHostAddress &listenAddress, QString *error);

/// @brief A practice's own certificate (PEM; its issuers may follow it in the file) and its private
/// key (PEM, not protected by a passphrase: the server starts unattended). The key must be the
/// certificate's.
std::optional<TlsIdentity> tlsIdentityFromFiles(const QString &certificateFile, const QString &keyFile,
                                                QString *error);

} // namespace mendora::server
