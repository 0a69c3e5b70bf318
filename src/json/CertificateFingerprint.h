#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// @brief How a TLS certificate is shown to people, the same text on the server's console, in its
/// discovery answers and in the client's trust dialog, so an administrator can hold one against the
/// other: the SHA-256 of the certificate's DER bytes as uppercase hex pairs joined by ":", which is
/// also what `openssl x509 -noout -fingerprint -sha256` prints after its "=".
namespace CertificateFingerprint {

/// The fingerprint of a certificate given as DER bytes (QSslCertificate::toDer()).
QString ofDer(const QByteArray &der);

/// A digest already taken, in the same form ("" for an empty one).
QString format(QByteArrayView digest);

} // namespace CertificateFingerprint
