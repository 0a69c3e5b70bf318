#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

/// @brief Windows programs signed at test time: a minimal PE file, a root CA made with openssl and
/// Authenticode signatures made with osslsigncode, by whatever signer a test names.
class SignedInstallers {
  public:
    SignedInstallers();

    /// Whether openssl and osslsigncode are installed.
    static bool toolsThere();
    /// Makes the trusted root; false (see error()) when a tool failed.
    bool setUp();
    [[nodiscard]] const QString &error() const { return m_error; }

    /// The trusted root, PEM.
    [[nodiscard]] QString caBundle() const { return m_dir.filePath(QStringLiteral("root.pem")); }

    /// A small valid 64-bit Windows program, unsigned.
    static QByteArray unsignedProgram();
    /// The program signed by a code-signing certificate with this common name and organisation (none
    /// when empty), issued by the trusted root (or, with foreignRoot, by a root nobody trusts). Empty
    /// on failure (see error()).
    QByteArray signedBy(const QString &commonName, bool foreignRoot = false,
                        const QString &organisation = QStringLiteral("Mendora Tests"));
    /// The certificate of the last signedBy, PEM.
    [[nodiscard]] const QByteArray &lastCertificate() const { return m_lastCertificate; }

  private:
    bool run(const QString &program, const QStringList &arguments);
    bool makeRoot(const QString &name);

    QTemporaryDir m_dir;
    QString m_error;
    int m_serial = 0;
    QByteArray m_lastCertificate;
};
