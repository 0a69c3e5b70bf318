/*
 * Decides whether a downloaded installer may be accepted, answering with an empty string for yes
 * and a sentence for no. Off Windows, two osslsigncode runs share one deadline: the first extracts
 * the signature, the second checks the digest and the chain. The signer's common name is then read
 * from the extracted PEM with libcrypto and must equal the expected publisher. On Windows the
 * native check runs on a worker thread while the coroutine waits for it. Callers reach the check
 * in force through a file-wide pointer, which falls back to one built from the build's own
 * settings.
 */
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
#include "platform/LazyLibrary.h"

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#endif

#include <memory>

namespace {
// Not owned: whoever installs a check keeps it alive, and its destructor clears this pointer.
CodeSignatureCheck *installed = nullptr;

#ifndef Q_OS_WIN
// The defaults describe a run that did not end by itself, so an early return from runTool cannot
// look like exit code 0.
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
    // Each run gets only what the one before left over: if extraction took 45 of 60 seconds,
    // verification gets 15. The floor of 1 ms keeps the wait positive when nothing is left, as a
    // negative timeout would mean no limit.
    const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
    // False both on a timeout and when the tool did not start; callers look at the deadline to
    // tell the two apart. The killed process is given up to a second to go before its QProcess is
    // destroyed.
    if (!co_await qCoro(process).waitForFinished(left)) {
        process.kill();
        process.waitForFinished(1000);
        co_return run;
    }
    // A crash counts as not finished, whatever exit code comes with it.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    co_return run;
}

/// OpenSSL's functions that read the signer, opened when an update is checked, not when the client
/// starts.
struct Crypto {
    decltype(&BIO_new_mem_buf) bioFromMemory = nullptr;
    decltype(&BIO_free) bioFree = nullptr;
    decltype(&PEM_read_bio_PKCS7) readPkcs7 = nullptr;
    decltype(&PKCS7_free) pkcs7Free = nullptr;
    decltype(&OBJ_obj2nid) objectNid = nullptr;
    decltype(&PKCS7_get0_signers) signers = nullptr;
    // The typed STACK_OF(X509) calls are only header wrappers, so the generic functions the
    // library really exports are looked up instead.
    decltype(&OPENSSL_sk_num) stackSize = nullptr;
    decltype(&OPENSSL_sk_value) stackAt = nullptr;
    decltype(&OPENSSL_sk_free) stackFree = nullptr;
    decltype(&X509_get_subject_name) subject = nullptr;
    decltype(&X509_NAME_get_index_by_NID) nameIndex = nullptr;
    decltype(&X509_NAME_get_entry) nameEntry = nullptr;
    decltype(&X509_NAME_ENTRY_get_data) entryData = nullptr;
    decltype(&ASN1_STRING_to_UTF8) toUtf8 = nullptr;
    // OPENSSL_free is a macro over this function, which also takes a source file and line.
    decltype(&CRYPTO_free) free = nullptr;
    QString error; // empty when every function was found
};

// Looked up once, on the first call, and a failure is remembered just as long as a success. A
// missing function leaves a null pointer, so check `error` before calling through the table.
const Crypto &crypto() {
    static const Crypto api = [] {
        LazyLibrary library(QStringLiteral(MENDORA_CRYPTO_LIBRARY));
        Crypto c;
        library.resolve(c.bioFromMemory, "BIO_new_mem_buf");
        library.resolve(c.bioFree, "BIO_free");
        library.resolve(c.readPkcs7, "PEM_read_bio_PKCS7");
        library.resolve(c.pkcs7Free, "PKCS7_free");
        library.resolve(c.objectNid, "OBJ_obj2nid");
        library.resolve(c.signers, "PKCS7_get0_signers");
        library.resolve(c.stackSize, "OPENSSL_sk_num");
        library.resolve(c.stackAt, "OPENSSL_sk_value");
        library.resolve(c.stackFree, "OPENSSL_sk_free");
        library.resolve(c.subject, "X509_get_subject_name");
        library.resolve(c.nameIndex, "X509_NAME_get_index_by_NID");
        library.resolve(c.nameEntry, "X509_NAME_get_entry");
        library.resolve(c.entryData, "X509_NAME_ENTRY_get_data");
        library.resolve(c.toUtf8, "ASN1_STRING_to_UTF8");
        library.resolve(c.free, "CRYPTO_free");
        c.error = library.error();
        return c;
    }();
    return api;
}
#endif
} // namespace

CodeSignatureCheck::CodeSignatureCheck(QString publisher, QString caBundle, std::chrono::milliseconds deadline)
    : m_publisher(std::move(publisher)), m_caBundle(std::move(caBundle)), m_deadline(deadline) {}

CodeSignatureCheck::~CodeSignatureCheck() {
    // A check installed after this one stays in place.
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

// The path is taken by value so that it lives in the coroutine's frame across suspensions. The
// object itself must outlive the coroutine, because its members are read after the waits.
QCoro::Task<QString> CodeSignatureCheck::verifyWithOsslsigncode(QString path) {
    if (!QFileInfo(path).isFile())
        co_return QStringLiteral("The installer file is missing");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (tool.isEmpty())
        co_return QStringLiteral("Cannot check the installer's signature: osslsigncode is not installed");
    // The clock starts here and covers both runs together.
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

    // Reported separately because signerName answers a missing function with an empty name, which
    // would read as a wrong signer.
    if (const QString missing = crypto().error; !missing.isEmpty())
        co_return QStringLiteral("Cannot check the installer's signature: %1").arg(missing);
    // A valid chain only shows that some trusted issuer vouches for the signer; this exact,
    // case-sensitive comparison ties the file to the publisher.
    const QString signer = signerName(pem.readAll());
    if (signer != m_publisher)
        co_return QStringLiteral("The installer is signed by \"%1\", not by \"%2\"").arg(signer, m_publisher);
    co_return QString();
}

// Each failure gives an empty name; the smart pointers release whatever was built up to that
// point.
QString CodeSignatureCheck::signerName(const QByteArray &pkcs7Pem) {
    const Crypto &api = crypto();
    if (!api.error.isEmpty())
        return {};
    // The BIO reads straight from the array's memory without copying it, so the array must outlive
    // it.
    const std::unique_ptr<BIO, decltype(api.bioFree)> bio(
        api.bioFromMemory(pkcs7Pem.constData(), int(pkcs7Pem.size())), api.bioFree);
    if (!bio)
        return {};
    const std::unique_ptr<PKCS7, decltype(api.pkcs7Free)> p7(api.readPkcs7(bio.get(), nullptr, nullptr, nullptr),
                                                            api.pkcs7Free);
    // Only the signed-data kind of PKCS#7 is accepted, since the signers are looked up in that
    // structure.
    if (!p7 || api.objectNid(p7->type) != NID_pkcs7_signed)
        return {};
    // Frees the stack alone: the certificates in it still belong to `p7`.
    const auto freeStack = [&api](STACK_OF(X509) * s) { api.stackFree(reinterpret_cast<OPENSSL_STACK *>(s)); };
    const std::unique_ptr<STACK_OF(X509), decltype(freeStack)> signers(api.signers(p7.get(), nullptr, 0), freeStack);
    const auto *stack = reinterpret_cast<const OPENSSL_STACK *>(signers.get());
    if (!signers || api.stackSize(stack) < 1)
        return {};
    X509_NAME *subject = api.subject(static_cast<X509 *>(api.stackAt(stack, 0)));
    // -1 starts the search before the first entry, so the first common name is found; a negative
    // result means there is none.
    const int at = api.nameIndex(subject, NID_commonName, -1);
    if (at < 0)
        return {};
    unsigned char *utf8 = nullptr;
    // Converts whichever ASN.1 string type the certificate uses and allocates the buffer. The
    // explicit length means an embedded NUL does not cut the name short.
    const int length = api.toUtf8(&utf8, api.entryData(api.nameEntry(subject, at)));
    if (length < 0)
        return {};
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    api.free(utf8, OPENSSL_FILE, OPENSSL_LINE);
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
    // The strings are copied into the lambda, but `error` is written by reference into the
    // coroutine's frame, so it is read only after the thread has finished.
    std::unique_ptr<QThread> worker(
        QThread::create([&error, file, publisher] { error = mendora::win::verifyAuthenticode(file, publisher); }));
    worker->start();
    co_await qCoro(worker.get(), &QThread::finished);
    co_return QString::fromStdWString(error);
}
#endif
