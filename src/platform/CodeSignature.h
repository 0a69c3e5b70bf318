#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

/// @brief Checks that a downloaded Windows program carries a valid Authenticode signature, chained
/// to a trusted root and issued to the expected publisher, before anything runs it. On Windows the
/// system checks it (WinVerifyTrust, revocation as its policy says); elsewhere osslsigncode does,
/// against the system's roots or a CA bundle. Tests install a check of their own trust.
class CodeSignatureCheck : public QObject {
    Q_OBJECT
  public:
    /// publisher: the signer certificate's common name every accepted file must carry. caBundle:
    /// the PEM roots to chain to off Windows, empty for the system's.
    explicit CodeSignatureCheck(QString publisher, QString caBundle = {},
                                std::chrono::milliseconds deadline = std::chrono::seconds(60));
    ~CodeSignatureCheck() override;

    /// The installed check, or one with the build's publisher and roots.
    static CodeSignatureCheck &current();
    /// Makes this the current check (nullptr: the build's again).
    static void install(CodeSignatureCheck *check);

    [[nodiscard]] const QString &publisher() const { return m_publisher; }

    /// Empty when the file passes; otherwise why it does not, in a sentence for the user.
    virtual QCoro::Task<QString> verify(QString path);

  private:
    QCoro::Task<QString> verifyWithOsslsigncode(QString path);
    /// The common name of the signature's first signer, from the PEM PKCS#7 osslsigncode extracted.
    static QString signerName(const QByteArray &pkcs7Pem);

    QString m_publisher;
    QString m_caBundle;
    std::chrono::milliseconds m_deadline;
};
