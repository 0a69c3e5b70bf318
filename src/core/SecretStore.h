#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>

/// @brief Secrets (the session token) in the operating system's credential store: Windows Credential
/// Manager, the Secret Service (gnome-keyring, KWallet) on Linux. Never in the preferences file and
/// never logged. When no credential store answers, a secret is kept in memory for this run only.
class SecretStore {
  public:
    /// The name the secrets are filed under: "Mendora".
    static QString service();
    /// Files this process's secrets under another name (tests running side by side each take their
    /// own, so that one test's sign-out never removes another's session).
    static void setService(const QString &name);

    static SecretStore &instance();
    explicit SecretStore(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    /// The stored secret, or "" when there is none.
    QCoro::Task<QString> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    /// True when a secret of this run lives only in memory because no credential store answered.
    [[nodiscard]] bool holdsInMemory(const QString &key) const { return m_memory.contains(key); }

  private:
    std::chrono::milliseconds m_deadline;
    QHash<QString, QString> m_memory;
};
