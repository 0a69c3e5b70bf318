#pragma once

#include <QObject>
#include <QStringList>

/// @brief Hands a verified client installer over and ends the program. Only Windows runs the
/// installer; elsewhere the flow stops once the file is verified. Tests install a recorder.
class InstallerLauncher : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~InstallerLauncher() override;

    /// The installed launcher, or the system's own.
    static InstallerLauncher &current();
    /// Makes this the current launcher (nullptr: the system's again).
    static void install(InstallerLauncher *launcher);

    /// Whether this system runs the Windows installer.
    [[nodiscard]] virtual bool runsInstallers() const;
    /// Starts the program detached from this one; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments);
    /// Ends the program at once with exit status 0.
    virtual void quit();
};
