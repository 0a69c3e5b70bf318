/*
 * Picks the launcher in use and carries the installer from hold to start. The hold is taken before
 * the signature check; startDetached passes its handle to the new process, and quit then ends this
 * one. A flow that stops short calls releaseInstaller instead. Off Windows nothing is held and
 * runsInstallers answers false.
 */
#include "update/InstallerLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"

#include <QDebug>

#include <algorithm>
#include <vector>
#endif

namespace {
InstallerLauncher *installed = nullptr;
}

// During destruction the virtual call reaches this class's own releaseInstaller, not an override.
// Clearing the pointer makes current() fall back to the system launcher rather than return a
// destroyed object.
InstallerLauncher::~InstallerLauncher() {
    releaseInstaller();
    if (installed == this)
        installed = nullptr;
}

InstallerLauncher &InstallerLauncher::current() {
    static InstallerLauncher system;
    return installed ? *installed : system;
}

// The pointer is borrowed: the caller keeps ownership.
void InstallerLauncher::install(InstallerLauncher *launcher) {
    installed = launcher;
}

bool InstallerLauncher::runsInstallers() const {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString InstallerLauncher::systemFolder() const {
#ifdef Q_OS_WIN
    return QString::fromStdWString(mendora::win::systemFolder());
#else
    return {};
#endif
}

QString InstallerLauncher::scriptPath(const QString &path) const {
#ifdef Q_OS_WIN
    const QString shortForm =
        QString::fromStdWString(mendora::win::shortPath(QDir::toNativeSeparators(path).toStdWString()));
    // An empty short form passes this test, so emptiness is checked separately below. One "é"
    // (0xE9, not below 0x80) is enough to keep the long path.
    const bool ascii =
        std::all_of(shortForm.cbegin(), shortForm.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return !shortForm.isEmpty() && ascii ? shortForm : path;
#else
    return path;
#endif
}

QString InstallerLauncher::holdInstaller(const QString &path) {
    // One member holds the handle, so an earlier hold must go before it is overwritten.
    releaseInstaller();
#ifdef Q_OS_WIN
    std::wstring error;
    m_held = mendora::win::openDenyingWrites(QDir::toNativeSeparators(path).toStdWString(), &error);
    return QString::fromStdWString(error);
#else
    Q_UNUSED(path);
    return {};
#endif
}

void InstallerLauncher::releaseInstaller() {
#ifdef Q_OS_WIN
    mendora::win::closeHandle(m_held);
#endif
    m_held = nullptr;
}

bool InstallerLauncher::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingFolder) {
#ifdef Q_OS_WIN
    // Minimised and without the focus: the launcher's console only waits for this program to end.
    std::vector<std::wstring> native;
    native.reserve(std::size_t(arguments.size()));
    for (const QString &argument : arguments)
        native.push_back(argument.toStdWString());
    std::vector<void *> inherited;
    // The child's inherited handle keeps the file held after this process has ended and its own
    // handle is closed.
    if (m_held)
        inherited.push_back(m_held);
    const std::wstring error =
        mendora::win::startDetached(program.toStdWString(), native, true, nullptr,
                                    QDir::toNativeSeparators(workingFolder).toStdWString(), inherited);
    if (!error.empty())
        qDebug() << "Mendora:" << QString::fromStdWString(error);
    return error.empty();
#else
    return QProcess::startDetached(program, arguments, workingFolder);
#endif
}

void InstallerLauncher::quit() {
    // Leaves the event loop without the window's close handling (which would hide to the tray).
    QCoreApplication::exit(0);
}
