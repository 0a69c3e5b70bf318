/*
 * Turns PINs into salted, slow hashes that can be checked later, and makes, digests and shortens
 * random tokens. hashPin keeps the salt and iteration count beside the hash, and verifyPin repeats
 * the derivation from those stored values, so raising the count for new PINs leaves older hashes
 * verifiable.
 */
#include "Credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace mendora::server {

namespace {
QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = char(gen->bounded(256));
    return out;
}
} // namespace

PinHash hashPin(const QString &pin, int iterations) {
    PinHash h;
    h.salt = randomBytes(16);
    h.iterations = iterations;
    h.hash =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), h.salt, iterations, 32);
    return h;
}

bool verifyPin(const QString &pin, const PinHash &stored) {
    // An empty or default-made record matches no PIN; without this check a zero-length hash would
    // equal a zero-length derivation.
    if (stored.iterations <= 0 || stored.salt.isEmpty() || stored.hash.isEmpty())
        return false;
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, pin.toUtf8(), stored.salt, stored.iterations, stored.hash.size());
    return constantTimeEquals(derived, stored.hash);
}

QString randomToken(int bytes) {
    // Two hex digits per byte: the default 32 bytes give 64 characters.
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QByteArray tokenDigest(const QString &token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString redacted(const QString &token) {
    return token.left(4) + QStringLiteral("…");
}

} // namespace mendora::server
