/*
 * Keeps a working copy of the sound settings: load() fills it from the preferences, the setters
 * change it and emit changed(), and savePrefs() writes the whole copy back and passes it to the
 * AudioService. The sound, haptics and voice switches change only the copy, while quiet hours and
 * role tones save at once. Since a save writes everything, it also stores switch changes still
 * pending. load() has to run first, because it fills the role tones that chooseTone() checks and
 * savePrefs() writes.
 */
#include "settings/SoundSettingsController.h"

#include "audio/AlertProfile.h"
#include "audio/AudioService.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "ui/QmlTimeContext.h"

#include <QVariantMap>

#include <array>
#include <cmath>

namespace {
struct Role {
    const char *id, *label;
    QRgb color;
    const char *icon, *tone;
};
// The id selects the preference key of a role, so renaming one loses the tone stored for it. The
// last field is the tone used when nothing is stored, and it has to be an id from kTones.
constexpr std::array<Role, 7> kRoles{{
    {"emergency", "Emergency", 0xFFC62828, "emergency", "alarm_rapid"},
    {"doctor needed", "Doctor Needed", 0xFFE53935, "medical_services", "chime_high"},
    {"doctor exam", "Doctor Exam", 0xFFEF5350, "health_and_safety", "chime_high"},
    {"hygienist needed", "Hygienist Needed", 0xFF1565C0, "person", "chime_mellow"},
    {"assistant needed", "Assistant Needed", 0xFF0277BD, "support_agent", "chime_mellow"},
    {"nitrous needed", "Nitrous Needed", 0xFF00838F, "air", "chime_mellow"},
    {"default", "All Other Alerts", 0xFF808080, "notifications", "ping"},
}};

struct Tone {
    const char *id, *name, *description, *icon;
};
constexpr std::array<Tone, 4> kTones{{
    {"chime_high", "Classic Paging", "Bright ascending 3-tone — traditional pager feel", "music_note"},
    {"chime_mellow", "Soft Bell", "Warm harmonic double-chord — subtle and calming", "nightlight_round"},
    {"alarm_rapid", "Digital Alert", "Rapid hi-lo pulses — unmistakable emergency tone", "warning_amber"},
    {"ping", "Ping", "Single soft bell — minimal interruption", "notifications_active"},
}};

bool isTone(const QString &id) {
    return std::any_of(kTones.begin(), kTones.end(),
                       [&](const Tone &t) { return id == QLatin1String(t.id); });
}
} // namespace

SoundSettingsController::SoundSettingsController(QObject *parent) : QObject(parent) {
    m_previewTimer.setSingleShot(true);
    // Ends the "playing" mark of a preview. A closed dialog gets no further change signal.
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        if (!m_open)
            return;
        m_previewing.clear();
        Q_EMIT changed();
    });
}

QString SoundSettingsController::twelveHour(int hour, int minute) {
    // Hours 0 and 12 both show as 12: 0:05 gives "12:05 AM", 12:00 gives "12:00 PM" and 13:05
    // gives "1:05 PM". The minute is padded to two digits.
    const int h = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString SoundSettingsController::volumeText() const {
    // Rounded, not cut off: 0.29 * 100 comes out just below 29 as a double and would otherwise
    // show as 28%.
    return QStringLiteral("%1%").arg(std::lround(m_volume * 100));
}

// Returns the tone as stored, without the "ping" fallback of roles(); an unknown role gives an
// empty string.
QString SoundSettingsController::toneOf(const QString &role) const {
    return m_roleTones.value(role);
}

QVariantList SoundSettingsController::tones() const {
    QVariantList out;
    for (const Tone &t : kTones) {
        // Collects the labels of the roles that use this tone. With the defaults, "chime_high"
        // lists Doctor Needed and Doctor Exam.
        QStringList users;
        for (const Role &r : kRoles)
            if (m_roleTones.value(QLatin1String(r.id)) == QLatin1String(t.id))
                users << QString::fromUtf8(r.label);
        out << QVariantMap{{QStringLiteral("id"), QString::fromLatin1(t.id)},
                           {QStringLiteral("name"), QString::fromUtf8(t.name)},
                           {QStringLiteral("description"), QString::fromUtf8(t.description)},
                           {QStringLiteral("icon"), QString::fromLatin1(t.icon)},
                           {QStringLiteral("roles"), users}};
    }
    return out;
}

QVariantList SoundSettingsController::roles() const {
    QVariantList out;
    for (const Role &r : kRoles) {
        // A stored tone that names none of the four shows as "Ping".
        QString tone = m_roleTones.value(QLatin1String(r.id));
        if (!isTone(tone))
            tone = QStringLiteral("ping");
        out << QVariantMap{{QStringLiteral("id"), QString::fromLatin1(r.id)},
                           {QStringLiteral("label"), QString::fromUtf8(r.label)},
                           {QStringLiteral("color"), QColor::fromRgba(r.color)},
                           {QStringLiteral("icon"), QString::fromLatin1(r.icon)},
                           {QStringLiteral("tone"), tone}};
    }
    return out;
}

void SoundSettingsController::load() {
    // Kept in a member because previews and the "Settings saved" message take their durations from
    // it later.
    m_time = m_timeSource ? *m_timeSource : QmlTimeContext::of(this);
    m_tab = 0;
    const Preferences &p = Preferences::instance();
    m_volume = p.getDouble(PrefKeys::alertVolume, 0.8);
    m_soundOn = p.getBool(PrefKeys::soundEnabled, true);
    m_hapticsOn = p.getBool(PrefKeys::hapticsEnabled, true);
    m_voiceOn = p.getBool(PrefKeys::ttsEnabled, true);
    m_quietOn = p.getBool(PrefKeys::quietHoursEnabled, false);
    // Quiet hours are off by default and preset to 12:00 to 13:00.
    m_startHour = int(p.getInt(PrefKeys::quietStartHour, 12));
    m_startMinute = int(p.getInt(PrefKeys::quietStartMin, 0));
    m_endHour = int(p.getInt(PrefKeys::quietEndHour, 13));
    m_endMinute = int(p.getInt(PrefKeys::quietEndMin, 0));
    m_roleTones.clear();
    for (const Role &r : kRoles) {
        const QString key = PrefKeys::chimeRole(QString::fromLatin1(r.id));
        m_roleTones.insert(QString::fromLatin1(r.id),
                           p.contains(key) ? p.getString(key) : QString::fromLatin1(r.tone));
    }
    m_loading = false;
    Q_EMIT changed();
}

void SoundSettingsController::setSoundOn(bool on) {
    m_soundOn = on;
    Q_EMIT changed();
}

void SoundSettingsController::setHapticsOn(bool on) {
    m_hapticsOn = on;
    Q_EMIT changed();
}

void SoundSettingsController::setVoiceOn(bool on) {
    m_voiceOn = on;
    Q_EMIT changed();
}

void SoundSettingsController::setTab(int tab) {
    // Valid tabs are 0 to 2; choosing the current one emits nothing.
    if (tab < 0 || tab > 2 || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

void SoundSettingsController::dragVolume(double volume) {
    // Snaps to steps of a tenth and then limits to 0 to 1: 0.47 becomes 0.5 and 1.2 becomes 1.0.
    // Only the copy changes here, so a drag does not write the preferences at every step;
    // releaseVolume() saves once at the end.
    m_volume = qBound(0.0, std::round(volume * 10) / 10, 1.0);
    Q_EMIT changed();
}

void SoundSettingsController::releaseVolume() {
    savePrefs();
}

void SoundSettingsController::setQuietOn(bool on) {
    m_quietOn = on;
    Q_EMIT changed();
    savePrefs();
}

// Sets the end time when end is true, otherwise the start. The two are not compared, so a span
// over midnight such as 22:00 to 6:00 is accepted.
void SoundSettingsController::chooseQuietTime(bool end, int hour, int minute) {
    if (!m_open || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return;
    (end ? m_endHour : m_startHour) = hour;
    (end ? m_endMinute : m_startMinute) = minute;
    Q_EMIT changed();
    savePrefs();
}

// Unknown roles are refused so that the map keeps just the roles load() put there, and unknown
// tones so that no unusable id gets stored.
void SoundSettingsController::chooseTone(const QString &role, const QString &tone) {
    if (!m_roleTones.contains(role) || !isTone(tone))
        return;
    m_roleTones.insert(role, tone);
    Q_EMIT changed();
    savePrefs();
}

void SoundSettingsController::preview(const QString &tone) {
    _preview(tone);
}

void SoundSettingsController::saveFromButton() {
    savePrefs();
    Q_EMIT snack(QStringLiteral("Settings saved"), QColor(0xFF1E1E1Eu),
                 int(m_time.timings.savedLook.count()));
}

// Closing does not save: a switch changed since the last save stays in the copy only, and the next
// load() overwrites it.
void SoundSettingsController::close() {
    m_open = false;
    m_previewTimer.stop();
}

// The preferences are written before the audio service is told, because reloadSettings() takes no
// values and the quiet hours, tones and voice switch are not handed over any other way.
void SoundSettingsController::savePrefs() {
    Preferences &p = Preferences::instance();
    p.setDouble(PrefKeys::alertVolume, m_volume);
    p.setBool(PrefKeys::soundEnabled, m_soundOn);
    p.setBool(PrefKeys::hapticsEnabled, m_hapticsOn);
    p.setBool(PrefKeys::ttsEnabled, m_voiceOn);
    p.setBool(PrefKeys::quietHoursEnabled, m_quietOn);
    p.setInt(PrefKeys::quietStartHour, m_startHour);
    p.setInt(PrefKeys::quietStartMin, m_startMinute);
    p.setInt(PrefKeys::quietEndHour, m_endHour);
    p.setInt(PrefKeys::quietEndMin, m_endMinute);
    for (const Role &r : kRoles)
        p.setString(PrefKeys::chimeRole(QString::fromLatin1(r.id)),
                    m_roleTones.value(QString::fromLatin1(r.id)));
    AudioService &audio = AudioService::instance();
    audio.setVolume(m_volume);
    audio.setSoundEnabled(m_soundOn);
    audio.setHapticsEnabled(m_hapticsOn);
    // Quiet hours, role tones and the voice switch take effect at once, not at the next start.
    audio.reloadSettings();
}

// Goes by the switch as shown, saved or not: with sound just turned off, no preview plays.
void SoundSettingsController::_preview(const QString &tone) {
    if (!m_soundOn)
        return;
    m_previewing = tone;
    // Stopping the timer first keeps the end of an earlier preview from clearing the new mark. The
    // mark then lasts for the fixed previewLook time, however long the tone itself plays.
    m_previewTimer.stop();
    Q_EMIT changed();
    spawn(AudioService::instance().preview(tone));
    m_previewTimer.start(m_time.timings.previewLook);
}
