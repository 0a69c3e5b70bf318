#pragma once
// PIN hashing (salted PBKDF2-SHA256) and random tokens. Nothing here ever stores or logs a plain PIN.

#include <QByteArray>
#include <QString>

namespace mendora::server {

struct PinHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

[[nodiscard]] PinHash hashPin(const QString &pin, int iterations);
[[nodiscard]] bool verifyPin(const QString &pin, const PinHash &stored);

/// @brief bytes of system randomness as lower-case hex (32 bytes give 256 bits).
[[nodiscard]] QString randomToken(int bytes = 32);

/// @brief What the store keeps of a session token: its SHA-256, so a copied database opens no session.
[[nodiscard]] QByteArray tokenDigest(const QString &token);

/// @brief Comparison whose time does not depend on where the texts first differ.
[[nodiscard]] bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

/// @brief A token shortened for log lines: the first 4 characters and an ellipsis.
[[nodiscard]] QString redacted(const QString &token);

} // namespace mendora::server
