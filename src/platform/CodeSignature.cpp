#include "platform/CodeSignature.h"

#include "core/Vendor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoroprocess.h>

#ifndef Q_OS_WIN
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#endif

#include <memory>

namespace {
CodeSignatureCheck *installed = nullptr;

#ifndef Q_OS_WIN
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

/// Runs osslsigncode with these arguments (never through a shell), within what is left of the deadline.
QCoro::Task<ToolRun> runTool(QString tool, QStringList arguments, QDeadlineTimer deadline) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    ToolRun run;
    const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
    if (!co_await qCoro(process).waitForFinished(left)) {
        process.kill();
        process.waitForFinished(1000);
        co_return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    co_return run;
}
#endif
} // namespace

CodeSignatureCheck::CodeSignatureCheck(QString publisher, QString caBundle, std::chrono::milliseconds deadline)
    : m_publisher(std::move(publisher)), m_caBundle(std::move(caBundle)), m_deadline(deadline) {}

CodeSignatureCheck::~CodeSignatureCheck() {
    if (installed == this)
        installed = nullptr;
}

CodeSignatureCheck &CodeSignatureCheck::current() {
    static CodeSignatureCheck build(QStringLiteral(MENDORA_UPDATE_PUBLISHER), QStringLiteral(MENDORA_UPDATE_CA_BUNDLE));
    return installed ? *installed : build;
}

void CodeSignatureCheck::install(CodeSignatureCheck *check) {
    installed = check;
}

#ifndef Q_OS_WIN
QCoro::Task<QString> CodeSignatureCheck::verify(QString path) {
    return verifyWithOsslsigncode(std::move(path));
}

QCoro::Task<QString> CodeSignatureCheck::verifyWithOsslsigncode(QString path) {
    if (!QFileInfo(path).isFile())
        co_return QStringLiteral("The installer file is missing");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (tool.isEmpty())
        co_return QStringLiteral("Cannot check the installer's signature: osslsigncode is not installed");
    const QDeadlineTimer deadline(m_deadline);
    const QString tooLong = QStringLiteral("The installer's signature check did not finish in time");

    // The signature itself, for its signer's name: none at all means an unsigned file.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        co_return QStringLiteral("Cannot check the installer's signature: %1").arg(scratch.errorString());
    const QString signaturePem = scratch.filePath(QStringLiteral("signature.pem"));
    // Named, not braced in the call: GCC 12 mishandles braced temporaries handed to a coroutine.
    QStringList extractArgs{QStringLiteral("extract-signature"), QStringLiteral("-pem"), QStringLiteral("-in"),
                            path, QStringLiteral("-out"), signaturePem};
    const ToolRun extract = co_await runTool(tool, std::move(extractArgs), deadline);
    if (!extract.finished && deadline.hasExpired())
        co_return tooLong;
    QFile pem(signaturePem);
    if (extract.exitCode != 0 || !pem.open(QIODevice::ReadOnly))
        co_return QStringLiteral("The installer is not signed");

    // The digest of the file against the signed one, and the signer's chain to a trusted root.
    QStringList verifyArgs{QStringLiteral("verify"), QStringLiteral("-in"), path};
    if (!m_caBundle.isEmpty())
        verifyArgs << QStringLiteral("-CAfile") << m_caBundle;
    const ToolRun check = co_await runTool(tool, std::move(verifyArgs), deadline);
    if (!check.finished && deadline.hasExpired())
        co_return tooLong;
    if (!check.finished || check.exitCode != 0)
        co_return QStringLiteral("The installer's signature is not valid or not from a trusted issuer");

    const QString signer = signerName(pem.readAll());
    if (signer != m_publisher)
        co_return QStringLiteral("The installer is signed by \"%1\", not by \"%2\"").arg(signer, m_publisher);
    co_return QString();
}

QString CodeSignatureCheck::signerName(const QByteArray &pkcs7Pem) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pkcs7Pem.constData(), int(pkcs7Pem.size())),
                                                       &BIO_free);
    if (!bio)
        return {};
    const std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr),
                                                          &PKCS7_free);
    if (!p7 || !PKCS7_type_is_signed(p7.get()))
        return {};
    const std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)>
        signers(PKCS7_get0_signers(p7.get(), nullptr, 0), [](STACK_OF(X509) * s) { sk_X509_free(s); });
    if (!signers || sk_X509_num(signers.get()) < 1)
        return {};
    X509_NAME *subject = X509_get_subject_name(sk_X509_value(signers.get(), 0));
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0)
        return {};
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (length < 0)
        return {};
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}
#endif

#ifdef Q_OS_WIN
#include "platform/win/Authenticode.h"

#include <QThread>

#include <qcorosignal.h>

QCoro::Task<QString> CodeSignatureCheck::verify(QString path) {
    // The system may fetch revocation lists: off the interface's thread.
    std::wstring error;
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring publisher = m_publisher.toStdWString();
    std::unique_ptr<QThread> worker(
        QThread::create([&error, file, publisher] { error = mendora::win::verifyAuthenticode(file, publisher); }));
    worker->start();
    co_await qCoro(worker.get(), &QThread::finished);
    co_return QString::fromStdWString(error);
}
#endif
