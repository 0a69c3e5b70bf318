/*
 * Decides whether a downloaded installer carries a valid signature from the expected publisher,
 * and answers with an empty string for yes or a message saying why not. On Windows the system's
 * own check runs on a worker thread. Elsewhere osslsigncode extracts the signature and then
 * verifies it, and OpenSSL, loaded on demand, reads the signer's certificate to compare with the
 * expected identity. A process-wide pointer lets another checker take the place of the built-in
 * one.
 */
#include "update/CodeSignature.h"

#include "core/Vendor.h"

#include <QCryptographicHash>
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
// Not owned; null means that the checker built from the compiled-in settings is used.
CodeSignatureCheck *installed = nullptr;

#ifndef Q_OS_WIN
// The defaults describe a run that never completed, so an early return from runTool() already
// reads as a failure.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

/// Runs osslsigncode with these arguments (never through a shell), within what is left of the deadline.
QCoro::Task<ToolRun> runTool(QString tool, QStringList arguments, QDeadlineTimer deadline) {
    // The process lives in the coroutine's frame across the wait. The parameters are taken by
    // value for the same reason: references could dangle once the caller's temporaries are gone.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    ToolRun run;
    // Never below 1 ms, so a deadline that has just passed still gives a valid, very short wait.
    const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
    // False on a timeout, and also when the program could not be started; callers tell the two
    // apart by asking whether the deadline has expired.
    if (!co_await qCoro(process).waitForFinished(left)) {
        process.kill();
        // Gives the killed process up to a second to go before its QProcess is destroyed.
        process.waitForFinished(1000);
        co_return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    co_return run;
}

/// OpenSSL's functions that read the signer, opened when an update is checked, not when the client
/// starts.
struct Crypto {
    // Each type is taken from the OpenSSL header, so a call through the pointer is checked like a
    // direct one without linking to the library.
    decltype(&BIO_new_mem_buf) bioFromMemory = nullptr;
    decltype(&BIO_free) bioFree = nullptr;
    decltype(&PEM_read_bio_PKCS7) readPkcs7 = nullptr;
    decltype(&PKCS7_free) pkcs7Free = nullptr;
    decltype(&OBJ_obj2nid) objectNid = nullptr;
    decltype(&PKCS7_get0_signers) signers = nullptr;
    // The typed stack calls in the headers are wrappers, not exported symbols, so the generic
    // functions behind them are loaded.
    decltype(&OPENSSL_sk_num) stackSize = nullptr;
    decltype(&OPENSSL_sk_value) stackAt = nullptr;
    decltype(&OPENSSL_sk_free) stackFree = nullptr;
    decltype(&X509_get_subject_name) subject = nullptr;
    decltype(&X509_NAME_get_index_by_NID) nameIndex = nullptr;
    decltype(&X509_NAME_get_entry) nameEntry = nullptr;
    decltype(&X509_NAME_ENTRY_get_data) entryData = nullptr;
    decltype(&ASN1_STRING_to_UTF8) toUtf8 = nullptr;
    decltype(&CRYPTO_free) free = nullptr;
    decltype(&i2d_X509) toDer = nullptr;
    QString error; // empty when every function was found
};

const Crypto &crypto() {
    // A static local: the library is opened and searched on the first call only, and a failure is
    // remembered as well.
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
        library.resolve(c.toDer, "i2d_X509");
        c.error = library.error();
        return c;
    }();
    return api;
}

/// One part of a subject (common name, organisation) as UTF-8 text; empty when the subject has none.
QString subjectPart(const Crypto &api, X509_NAME *subject, int nid) {
    // Searching from -1 starts at the first entry, so if a part occurs more than once the first is
    // used. A negative result means there is none.
    const int at = api.nameIndex(subject, nid, -1);
    if (at < 0)
        return {};
    unsigned char *utf8 = nullptr;
    const int length = api.toUtf8(&utf8, api.entryData(api.nameEntry(subject, at)));
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    // OpenSSL allocated this buffer, so OpenSSL must free it. OPENSSL_free is a macro, hence the
    // underlying function with its file and line arguments.
    api.free(utf8, OPENSSL_FILE, OPENSSL_LINE);
    return text;
}

/// A thumbprint as compared: upper-case hex digits only; empty if anything else was in it.
QByteArray normalisedThumbprint(const QString &text) {
    // For example "ab:12 cd" becomes "AB12CD", while "ab-12" gives an empty result, which the
    // caller treats as a mismatch.
    QByteArray out;
    for (const QChar c : text) {
        if (c == u' ' || c == u':' || c == u'\t')
            continue;
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return {};
        // isDigit() also accepts digits of other scripts, which would be cut to a wrong byte by
        // the cast below.
        if (c.unicode() > 0x7f)
            return {};
        out += char(c.toUpper().unicode());
    }
    return out;
}
#endif
} // namespace

// The deadline is one budget for a whole osslsigncode check, not for each run of the tool.
CodeSignatureCheck::CodeSignatureCheck(Signer signer, QString caBundle, std::chrono::milliseconds deadline)
    : m_signer(std::move(signer)), m_caBundle(std::move(caBundle)), m_deadline(deadline) {}

// Withdraws itself if it is the installed one, so current() cannot return a destroyed checker;
// another installed checker is left alone.
CodeSignatureCheck::~CodeSignatureCheck() {
    if (installed == this)
        installed = nullptr;
}

// The built-in checker is created on the first call even when another is installed, and takes over
// again once that one is gone.
CodeSignatureCheck &CodeSignatureCheck::current() {
    static CodeSignatureCheck build(Signer{QStringLiteral(MENDORA_UPDATE_PUBLISHER),
                                           QStringLiteral(MENDORA_UPDATE_PUBLISHER_ORGANIZATION),
                                           QStringLiteral(MENDORA_UPDATE_SIGNER_THUMBPRINT)},
                                    QStringLiteral(MENDORA_UPDATE_CA_BUNDLE));
    return installed ? *installed : build;
}

// Ownership stays with the caller; null brings back the built-in checker.
void CodeSignatureCheck::install(CodeSignatureCheck *check) {
    installed = check;
}

#ifndef Q_OS_WIN
QCoro::Task<QString> CodeSignatureCheck::verify(QString path) {
    return verifyWithOsslsigncode(std::move(path));
}

// Works from cheap checks to costly ones and stops at the first failure. The order matters: the
// signer's name means something only after the signature and its chain have been verified.
QCoro::Task<QString> CodeSignatureCheck::verifyWithOsslsigncode(QString path) {
    if (!QFileInfo(path).isFile())
        co_return QStringLiteral("The installer file is missing");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (tool.isEmpty())
        co_return QStringLiteral("Cannot check the installer's signature: osslsigncode is not installed");
    // Shared by both runs: with a budget of 30 s, an extraction that took 12 s leaves 18 s for the
    // verification.
    const QDeadlineTimer deadline(m_deadline);
    const QString tooLong = QStringLiteral("The installer's signature check did not finish in time");

    // The signature itself, for its signer's name: none at all means an unsigned file.
    QTemporaryDir scratch;
    // The directory is deleted with this coroutine's frame, so the extracted signature disappears
    // on every return.
    if (!scratch.isValid())
        co_return QStringLiteral("Cannot check the installer's signature: %1").arg(scratch.errorString());
    const QString signaturePem = scratch.filePath(QStringLiteral("signature.pem"));
    // Named, not braced in the call: GCC 12 mishandles braced temporaries handed to a coroutine.
    QStringList extractArgs{QStringLiteral("extract-signature"),
                            QStringLiteral("-pem"),
                            QStringLiteral("-in"),
                            path,
                            QStringLiteral("-out"),
                            signaturePem};
    const ToolRun extract = co_await runTool(tool, std::move(extractArgs), deadline);
    // Only an expired deadline is reported as slowness; other failures go on to the exit code test
    // below.
    if (!extract.finished && deadline.hasExpired())
        co_return tooLong;
    QFile pem(signaturePem);
    if (extract.exitCode != 0 || !pem.open(QIODevice::ReadOnly))
        co_return QStringLiteral("The installer is not signed");

    // The digest of the file against the signed one, and the signer's chain to a trusted root.
    QStringList verifyArgs{QStringLiteral("verify"), QStringLiteral("-in"), path};
    // Without a bundle the option is left out and the tool falls back on its own choice of trusted
    // roots.
    if (!m_caBundle.isEmpty())
        verifyArgs << QStringLiteral("-CAfile") << m_caBundle;
    const ToolRun check = co_await runTool(tool, std::move(verifyArgs), deadline);
    if (!check.finished && deadline.hasExpired())
        co_return tooLong;
    // A crash counts as a refusal too, whatever exit code it left.
    if (!check.finished || check.exitCode != 0)
        co_return QStringLiteral("The installer's signature is not valid or not from a trusted issuer");

    // signerOf() also fails when the library is missing, but without a reason; asking first gives
    // the user the real cause.
    if (const QString missing = crypto().error; !missing.isEmpty())
        co_return QStringLiteral("Cannot check the installer's signature: %1").arg(missing);
    const Found signer = signerOf(pem.readAll());
    if (signer.der.isEmpty())
        co_return QStringLiteral("The installer's signer cannot be read");
    // A configured thumbprint pins one exact certificate and settles the matter alone; the names
    // below are then not compared.
    if (!m_signer.thumbprint.isEmpty()) {
        const QByteArray wanted = normalisedThumbprint(m_signer.thumbprint);
        // 64 hex digits are the 32 bytes of SHA-256. Any other length is compared with SHA-1,
        // whose 40 digits it can match only if it has 40 itself.
        const auto algorithm = wanted.size() == 64 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1;
        // A configured thumbprint that does not parse comes out empty and is refused, so a typing
        // error cannot switch the pin off.
        if (wanted.isEmpty() || QCryptographicHash::hash(signer.der, algorithm).toHex().toUpper() != wanted)
            co_return QStringLiteral("The installer is not signed with the certificate %1")
                .arg(m_signer.thumbprint);
        co_return QString();
    }
    // Both names must match exactly, including case. An empty expected organisation matches only a
    // signer that has none.
    if (signer.commonName != m_signer.commonName)
        co_return QStringLiteral("The installer is signed by \"%1\", not by \"%2\"")
            .arg(signer.commonName, m_signer.commonName);
    if (signer.organisation != m_signer.organisation)
        co_return QStringLiteral("The installer is signed by \"%1\" of \"%2\", not of \"%3\"")
            .arg(signer.commonName, signer.organisation, m_signer.organisation);
    co_return QString();
}

// Returns copies, so nothing in the result points into OpenSSL's memory. Each failure gives an
// empty result, which verify() recognises by the empty certificate bytes.
CodeSignatureCheck::Found CodeSignatureCheck::signerOf(const QByteArray &pkcs7Pem) {
    const Crypto &api = crypto();
    if (!api.error.isEmpty())
        return {};
    const std::unique_ptr<BIO, decltype(api.bioFree)> bio(
        api.bioFromMemory(pkcs7Pem.constData(), int(pkcs7Pem.size())), api.bioFree);
    if (!bio)
        return {};
    const std::unique_ptr<PKCS7, decltype(api.pkcs7Free)> p7(
        api.readPkcs7(bio.get(), nullptr, nullptr, nullptr), api.pkcs7Free);
    // PKCS #7 has several content types, and only signed data carries signers.
    if (!p7 || api.objectNid(p7->type) != NID_pkcs7_signed)
        return {};
    // Frees the list but not the certificates in it, which still belong to p7. Being declared
    // after p7, the list is also released first.
    const auto freeStack = [&api](STACK_OF(X509) * s) {
        api.stackFree(reinterpret_cast<OPENSSL_STACK *>(s));
    };
    const std::unique_ptr<STACK_OF(X509), decltype(freeStack)> signers(api.signers(p7.get(), nullptr, 0),
                                                                       freeStack);
    const auto *stack = reinterpret_cast<const OPENSSL_STACK *>(signers.get());
    if (!signers || api.stackSize(stack) < 1)
        return {};
    // Only the first signer is read; the pointer is valid as long as p7 is.
    X509 *cert = static_cast<X509 *>(api.stackAt(stack, 0));
    Found found;
    X509_NAME *subject = api.subject(cert);
    found.commonName = subjectPart(api, subject, NID_commonName);
    found.organisation = subjectPart(api, subject, NID_organizationName);
    // With a null target i2d_X509 only reports the length, which sizes the buffer for the second
    // call.
    const int size = api.toDer(cert, nullptr);
    if (size > 0) {
        found.der.resize(size);
        // A separate pointer, because i2d_X509 moves it past the bytes it writes.
        auto *out = reinterpret_cast<unsigned char *>(found.der.data());
        // A different length the second time means the bytes cannot be relied on, so the result is
        // emptied and the caller refuses it.
        if (api.toDer(cert, &out) != size)
            found.der.clear();
    }
    return found;
}
#endif

#ifdef Q_OS_WIN
#include "platform/win/Authenticode.h"

#include <QThread>
#include <qcorosignal.h>

QCoro::Task<QString> CodeSignatureCheck::verify(QString path) {
    // The system may fetch revocation lists: off the interface's thread.
    std::wstring error;
    // The Windows API takes wide strings, and the path is given the backslashes native to it.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const mendora::win::ExpectedSigner expected{m_signer.commonName.toStdWString(),
                                                m_signer.organisation.toStdWString(),
                                                m_signer.thumbprint.toStdWString()};
    // The path and the expected signer are copied into the worker; error is shared by reference
    // and lives in this coroutine's frame.
    std::unique_ptr<QThread> worker(QThread::create(
        [&error, file, expected] { error = mendora::win::verifyAuthenticode(file, expected); }));
    worker->start();
    // The result may be read only after the thread has finished, since nothing else guards error.
    co_await qCoro(worker.get(), &QThread::finished);
    co_return QString::fromStdWString(error);
}
#endif
