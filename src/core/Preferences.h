#pragma once

#include <QSettings>
#include <QString>

#include <optional>

/// @brief The persistent key-value preferences store (QSettings in the platform's native format).
/// Typed reads never fail: a missing key or a value of another type gives the caller's default.
class Preferences {
  public:
    static Preferences &instance();

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    [[nodiscard]] QString getString(const QString &key, const QString &fallback = {}) const;
    [[nodiscard]] qint64 getInt(const QString &key, qint64 fallback) const;
    [[nodiscard]] double getDouble(const QString &key, double fallback) const;
    [[nodiscard]] bool getBool(const QString &key, bool fallback) const;

    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);

    /// Writes pending changes to disk now (QSettings otherwise does it lazily).
    void sync();

  private:
    Preferences();
    QSettings m_settings;
};
