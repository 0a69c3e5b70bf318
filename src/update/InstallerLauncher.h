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
    /// How the launcher script should name this existing file: its short (8.3) form where the system
    /// has one in plain ASCII, which any code page spells alike; otherwise the path itself.
    [[nodiscard]] virtual QString scriptPath(const QString &path) const;
    /// The system's own program folder (where cmd.exe lives); empty where there is none.
    [[nodiscard]] virtual QString systemFolder() const;
    /// Keeps the downloaded installer open so nobody can change it from before its signature check
    /// until the launcher that runs it has ended (Windows: a handle that denies writing, inherited
    /// by the started launcher). Empty on success; otherwise why not. Elsewhere nothing is held.
    virtual QString holdInstaller(const QString &path);
    /// Lets go of a held installer (a failed update).
    virtual void releaseInstaller();
    /// Starts the program detached from this one, in that working folder, handing it the held
    /// installer; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingFolder);
    /// Ends the program at once with exit status 0.
    virtual void quit();

  private:
    /// The held installer's handle (Windows).
    void *m_held = nullptr;
};
