#include "CertificateFingerprint.h"

#include <QCryptographicHash>

namespace CertificateFingerprint {

QString ofDer(const QByteArray &der) {
    return format(QCryptographicHash::hash(der, QCryptographicHash::Sha256));
}

QString format(QByteArrayView digest) {
    return QString::fromLatin1(digest.toByteArray().toHex(':').toUpper());
}

} // namespace CertificateFingerprint
