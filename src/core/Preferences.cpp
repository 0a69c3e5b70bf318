/*
 * Wraps one QSettings object, shared through instance(), and converts its loosely typed values on
 * each read. The readers check whether the conversion worked and otherwise return the fallback;
 * the setters pass values straight on, and sync() forces them out.
 */
#include "core/Preferences.h"

Preferences &Preferences::instance() {
    static Preferences prefs;
    return prefs;
}

Preferences::Preferences()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Mendora"),
                 QStringLiteral("Mendora")) {}

bool Preferences::contains(const QString &key) const {
    return m_settings.contains(key);
}

std::optional<QString> Preferences::string(const QString &key) const {
    const QVariant v = m_settings.value(key);
    if (!v.isValid() || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

QString Preferences::getString(const QString &key, const QString &fallback) const {
    return string(key).value_or(fallback);
}

qint64 Preferences::getInt(const QString &key, qint64 fallback) const {
    bool ok = false;
    // A missing key gives an invalid QVariant, whose conversion also clears ok. Stored text "42"
    // reads as 42, "abc" gives the fallback, and a stored 0 is returned as 0.
    const qint64 v = m_settings.value(key).toLongLong(&ok);
    return ok ? v : fallback;
}

double Preferences::getDouble(const QString &key, double fallback) const {
    bool ok = false;
    const double v = m_settings.value(key).toDouble(&ok);
    return ok ? v : fallback;
}

bool Preferences::getBool(const QString &key, bool fallback) const {
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return fallback;
    // The ini backend reads every value back as text.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Text is matched regardless of case and outer spaces, so " TRUE " is true. Words such as
    // "yes" and numbers such as "2" give the fallback, not false.
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

void Preferences::setString(const QString &key, const QString &value) {
    m_settings.setValue(key, value);
}
void Preferences::setInt(const QString &key, qint64 value) {
    m_settings.setValue(key, value);
}
void Preferences::setDouble(const QString &key, double value) {
    m_settings.setValue(key, value);
}
void Preferences::setBool(const QString &key, bool value) {
    m_settings.setValue(key, value);
}
void Preferences::remove(const QString &key) {
    m_settings.remove(key);
}
void Preferences::sync() {
    m_settings.sync();
}
