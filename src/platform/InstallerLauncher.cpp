#include "platform/InstallerLauncher.h"

#include <QCoreApplication>
#include <QProcess>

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
    return QProcess::startDetached(program, arguments);
}

void InstallerLauncher::quit() {
    // Leaves the event loop without the window's close handling (which would hide to the tray).
    QCoreApplication::exit(0);
}
