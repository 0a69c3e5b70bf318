#include "platform/InstallerLauncher.h"

#include <QCoreApplication>
#include <QProcess>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"

#include <QDebug>

#include <vector>
#endif

namespace {
InstallerLauncher *installed = nullptr;
}

InstallerLauncher::~InstallerLauncher() {
    if (installed == this)
        installed = nullptr;
}

InstallerLauncher &InstallerLauncher::current() {
    static InstallerLauncher system;
    return installed ? *installed : system;
}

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

bool InstallerLauncher::startDetached(const QString &program, const QStringList &arguments) {
#ifdef Q_OS_WIN
    // Minimised and without the focus: the launcher's console only waits for this program to end.
    std::vector<std::wstring> native;
    native.reserve(std::size_t(arguments.size()));
    for (const QString &argument : arguments)
        native.push_back(argument.toStdWString());
    const std::wstring error = mendora::win::startDetached(program.toStdWString(), native, true);
    if (!error.empty())
        qDebug() << "Mendora:" << QString::fromStdWString(error);
    return error.empty();
#else
    return QProcess::startDetached(program, arguments);
#endif
}

void InstallerLauncher::quit() {
    // Leaves the event loop without the window's close handling (which would hide to the tray).
    QCoreApplication::exit(0);
}
