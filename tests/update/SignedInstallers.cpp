/*
 * Builds a tiny Windows program in memory and has the openssl and osslsigncode command-line tools
 * sign copies of it, with every file kept in one temporary directory. setUp() has to succeed
 * first: it writes the extension file, the unsigned program and two self-signed roots, which
 * signedBy() later names by bare file name. A signedBy() call then makes a new key, request and
 * certificate, signs the program and reads the result back into memory. The tools are started
 * through run(), which keeps the failed command and its output as the error text.
 */
#include "SignedInstallers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

SignedInstallers::SignedInstallers() = default;

bool SignedInstallers::toolsThere() {
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("osslsigncode")).isEmpty();
}

// Blocks until the tool ends, for at most 60 seconds. A tool that cannot be started, runs out of
// time, crashes or exits with a code other than 0 counts as failed.
bool SignedInstallers::run(const QString &program, const QStringList &arguments) {
    QProcess process;
    // Callers pass names such as root.pem without a folder; they resolve only because the tool
    // runs in the temporary directory.
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ") +
                  QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// Writes the pair name.key and name.pem, valid for two days. -nodes leaves the key without a
// passphrase, so signedBy() can use it with no prompt; CA:TRUE and keyCertSign let a verifier
// accept the certificate as an issuer.
bool SignedInstallers::makeRoot(const QString &name) {
    return run(QStringLiteral("openssl"),
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", name + ".key",
                "-out", name + ".pem", "-subj", "/CN=Mendora Test Root " + name, "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool SignedInstallers::setUp() {
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return false;
    }
    // signedBy() passes this file to openssl x509 as -extfile, so the certificates it issues may
    // sign code but not issue others.
    QFile extensions(m_dir.filePath(QStringLiteral("signer.cnf")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=codeSigning\n") < 0) {
        m_error = extensions.errorString();
        return false;
    }
    // Closed, and so flushed, before another process reads it.
    extensions.close();
    QFile program(m_dir.filePath(QStringLiteral("program.exe")));
    if (!program.open(QIODevice::WriteOnly) || program.write(unsignedProgram()) < 0) {
        m_error = program.errorString();
        return false;
    }
    program.close();
    // Both roots are made alike. Only root.pem is handed out by caBundle(), and that alone makes
    // the other one untrusted.
    return makeRoot(QStringLiteral("root")) && makeRoot(QStringLiteral("foreign"));
}

QByteArray SignedInstallers::signedBy(const QString &commonName, bool foreignRoot,
                                      const QString &organisation) {
    const QString root = foreignRoot ? QStringLiteral("foreign") : QStringLiteral("root");
    // The counter gives each signer its own files: the first call works with signer1.key,
    // signer1.csr, signer1.pem and signer1.exe, and its certificate gets serial 1001.
    const QString signer = QStringLiteral("signer%1").arg(++m_serial);
    const QString out = signer + QStringLiteral(".exe");
    // Each step reads files the one before it wrote: key and request, then the certificate issued
    // by the chosen root, then the signed program. The chain stops at the first failure, so
    // m_error keeps that tool's output.
    const bool ok =
        run(QStringLiteral("openssl"),
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", signer + ".key", "-out", signer + ".csr",
             "-subj", "/CN=" + commonName + (organisation.isEmpty() ? QString() : "/O=" + organisation)}) &&
        run(QStringLiteral("openssl"),
            {"x509", "-req", "-in", signer + ".csr", "-CA", root + ".pem", "-CAkey", root + ".key",
             "-set_serial", QString::number(1000 + m_serial), "-days", "1", "-extfile", "signer.cnf", "-out",
             signer + ".pem"}) &&
        run(QStringLiteral("osslsigncode"), {"sign", "-certs", signer + ".pem", "-key", signer + ".key", "-n",
                                             "Mendora Client", "-in", "program.exe", "-out", out});
    if (!ok)
        return {};
    // Reached only after signing worked, so a failed call leaves the previous certificate in
    // place.
    QFile certificate(m_dir.filePath(signer + QStringLiteral(".pem")));
    m_lastCertificate = certificate.open(QIODevice::ReadOnly) ? certificate.readAll() : QByteArray();
    QFile file(m_dir.filePath(out));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray SignedInstallers::unsignedProgram() {
    // DOS header, "PE", a COFF header for x64, a PE32+ optional header with its 16 data
    // directories, and one code section holding a single "ret".
    constexpr quint32 fileAlign = 0x200, sectionAlign = 0x1000;
    // 0x400 bytes: the headers take the first 0x200, the code section the second. Fields not
    // written below stay zero.
    QByteArray file(2 * fileAlign, '\0');
    char *d = file.data();
    const auto u16 = [d](int at, quint16 v) { qToLittleEndian(v, d + at); };
    const auto u32 = [d](int at, quint32 v) { qToLittleEndian(v, d + at); };
    const auto u64 = [d](int at, quint64 v) { qToLittleEndian(v, d + at); };
    d[0] = 'M';
    d[1] = 'Z';
    // The DOS header's field at 0x3c points to the "PE" signature at 0x40; the COFF header follows
    // its four bytes, at 0x44.
    u32(0x3c, 0x40);
    memcpy(d + 0x40, "PE\0\0", 4);
    const int coff = 0x44;
    u16(coff, 0x8664);    // machine
    u16(coff + 2, 1);     // sections
    u16(coff + 16, 240);  // optional header size
    u16(coff + 18, 0x22); // executable, large-address aware
    const int opt = coff + 20;
    u16(opt, 0x20b);                 // PE32+
    d[opt + 2] = 14;                 // linker version
    u32(opt + 4, fileAlign);         // size of code
    u32(opt + 16, sectionAlign);     // entry point
    u32(opt + 20, sectionAlign);     // base of code
    u64(opt + 24, 0x140000000ULL);   // image base
    u32(opt + 32, sectionAlign);     // section alignment
    u32(opt + 36, fileAlign);        // file alignment
    u16(opt + 40, 6);                // OS version
    u16(opt + 48, 6);                // subsystem version
    u32(opt + 56, 2 * sectionAlign); // size of image
    u32(opt + 60, fileAlign);        // size of headers
    u16(opt + 68, 3);                // console subsystem
    u16(opt + 70, 0x8160);           // DLL characteristics
    u64(opt + 72, 0x100000);         // stack reserve
    u64(opt + 80, 0x1000);           // stack commit
    u64(opt + 88, 0x100000);         // heap reserve
    u64(opt + 96, 0x1000);           // heap commit
    u32(opt + 108, 16);              // data directories
    // The optional header starts at 0x58 and takes 240 bytes, 112 of fixed fields and 16
    // directories of 8, so the section header lies at 0x148 and still fits below 0x200.
    const int section = opt + 240;
    memcpy(d + section, ".text", 5);
    u32(section + 8, 0x10);          // virtual size
    u32(section + 12, sectionAlign); // virtual address
    u32(section + 16, fileAlign);    // raw size
    u32(section + 20, fileAlign);    // raw offset
    u32(section + 36, 0x60000020);   // code, executable, readable
    d[fileAlign] = char(0xc3);       // ret
    return file;
}
