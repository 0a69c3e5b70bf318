#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

/// @brief Checks that a downloaded Windows program carries a valid Authenticode signature, chained
/// to a trusted root and issued to the expected signer, before anything runs it. On Windows the
/// system checks it (WinVerifyTrust, revocation as its policy says); elsewhere osslsigncode does,
/// against the system's roots or a CA bundle. Tests install a check of their own trust.
class CodeSignatureCheck : public QObject {
    Q_OBJECT
  public:
    /// Who must have signed: the signer certificate's subject, its common name and organisation
    /// each compared whole; or, when thumbprint is set, exactly that certificate (its SHA-1 or
    /// SHA-256 in hex, case, blanks and colons aside) whatever its subject.
    struct Signer {
        QString commonName;
        QString organisation;
        QString thumbprint;
    };

    /// caBundle: the PEM roots to chain to off Windows, empty for the system's.
    explicit CodeSignatureCheck(Signer signer, QString caBundle = {},
                                std::chrono::milliseconds deadline = std::chrono::seconds(60));
    ~CodeSignatureCheck() override;

    /// The installed check, or one with the build's publisher and roots.
    static CodeSignatureCheck &current();
    /// Makes this the current check (nullptr: the build's again).
    static void install(CodeSignatureCheck *check);

    [[nodiscard]] const Signer &signer() const { return m_signer; }

    /// Empty when the file passes; otherwise why it does not, in a sentence for the user.
    virtual QCoro::Task<QString> verify(QString path);

  private:
    QCoro::Task<QString> verifyWithOsslsigncode(QString path);
    struct Found {
        QString commonName, organisation;
        QByteArray der; // the signer's certificate
    };
    /// The signature's first signer, from the PEM PKCS#7 osslsigncode extracted.
    static Found signerOf(const QByteArray &pkcs7Pem);

    Signer m_signer;
    QString m_caBundle;
    std::chrono::milliseconds m_deadline;
};
