/*
 * Plays alert tones one at a time and runs spoken announcements once no tone is left. A request
 * passes the sound switch and quiet hours, enters the queue and starts playing if nothing else
 * sounds. The player's end or failure signal, or the time limit, then moves on to the next entry.
 * `m_isPlaying` ties these steps together: it decides whether a new request starts playback itself
 * and whether a player report still counts. Settings come from Preferences through `init()` and
 * `reloadSettings()`.
 */
#include "audio/AudioService.h"

#include "audio/Speech.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/Spawn.h"
#include "platform/AlertPlayer.h"
#include "platform/QtAlertPlayer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
void logLine(const QString &line) {
    qDebug().noquote() << line;
}
} // namespace

AudioService::Environment AudioService::Environment::system() {
    return {[] { return QDateTime::currentDateTime(); },
            [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }};
}

AudioService &AudioService::instance() {
    // Lives until exit: announcements may still be waiting when the last screen closes.
    static AudioService *service = new AudioService(std::make_unique<QtAlertPlayer>(), Environment::system());
    return *service;
}

AudioService::AudioService(std::unique_ptr<AlertPlayer> player, Environment environment, QObject *parent)
    : QObject(parent), m_player(std::move(player)), m_env(std::move(environment)) {
    // Completion is wired from the start, so an alert that comes before init() still moves on.
    connect(m_player.get(), &AlertPlayer::finished, this, &AudioService::_onToneEnded);
    connect(m_player.get(), &AlertPlayer::failed, this, &AudioService::_onToneFailed);
    m_toneLimit.setSingleShot(true);
    connect(&m_toneLimit, &QTimer::timeout, this, [this] {
        // Nothing is sounding any more, so there is no tone to cut short.
        if (!m_isPlaying)
            return;
        logLine(QStringLiteral("AudioService: tone still playing after %1 ms; stopped")
                    .arg(m_time->timings.alertToneLimit.count()));
        m_player->stop();
        _playNext();
    });
}

// Defined here because destroying the `unique_ptr` needs the full AlertPlayer type, which the
// header only declares.
AudioService::~AudioService() = default;

QCoro::Task<> AudioService::init() {
    const Preferences &prefs = Preferences::instance();
    // A stored value outside 0 to 1 is pulled back into range; without one the volume is 0.8.
    m_volume = qBound(0.0, prefs.getDouble(PrefKeys::alertVolume, 0.8), 1.0);
    m_soundEnabled = prefs.getBool(PrefKeys::soundEnabled, true);
    m_hapticsEnabled = prefs.getBool(PrefKeys::hapticsEnabled, true);

    const QString documents = m_env.documentsFolder ? m_env.documentsFolder() : QString();
    if (!documents.isEmpty()) {
        const QString dir = documents + QStringLiteral("/custom_sounds");
        // Without the folder tones simply come from the built-in assets.
        if (QDir().mkpath(dir))
            m_customSoundsDir = dir;
    }
    // The system volume is left alone: the alert volume applies to the player only.
    reloadSettings();
    // Sent even when the values equal the defaults, so bindings read the loaded state.
    Q_EMIT volumeChanged();
    Q_EMIT soundEnabledChanged();
    Q_EMIT hapticsEnabledChanged();
    co_return;
}

void AudioService::reloadSettings() {
    const Preferences &prefs = Preferences::instance();
    m_quietHours = QuietHours::load();
    // Emptied first, so a role whose choice was removed returns to its built-in tone.
    m_roleTones.clear();
    for (const QString &role : AlertTones::roleIds()) {
        const QString tone = prefs.getString(PrefKeys::chimeRole(role));
        // Ids outside the four tones are dropped here, which lets `profileForKey` build a path
        // without checking again.
        if (AlertTones::toneIds().contains(tone))
            m_roleTones.insert(role, tone);
    }
    Speech::instance().reloadSettings();
}

AlertProfile AudioService::profileForKey(const QString &key) const {
    AlertProfile profile = AlertTones::profileFor(key);
    const auto tone = m_roleTones.constFind(AlertTones::roleFor(key));
    if (tone != m_roleTones.cend())
        profile.asset = AlertTones::assetOfTone(*tone);
    return profile;
}

bool AudioService::isSilenced(const QString &key) const {
    if (AlertTones::roleFor(key) == AlertTones::emergencyRole)
        return false;
    return m_quietHours.contains(m_env.now().time());
}

void AudioService::playAlert(const QString &name) {
    playAlertThenSpeak(name, {});
}

void AudioService::playAlertThenSpeak(const QString &name, Callback speak, int louder) {
    const QString key = AlertTones::normaliseKey(name);
    // One step above a volume of 0.8 gives 0.9; one above 0.95 stops at 1.0. The value is fixed
    // now, whereas -1 is resolved to the user's volume when the tone starts.
    const double volume = louder > 0 ? std::min(1.0, m_volume + louder * kVolumeStep) : -1;
    _queueThenSpeak(key, profileForKey(key), volume, std::move(speak));
}

// Sets the tone itself instead of asking `profileForKey`, so a tone chosen for the default role
// does not replace the chime. At a volume of 0.8 it plays at 0.4.
void AudioService::playChimeThenSpeak(Callback speak) {
    AlertProfile profile = AlertTones::profileFor(QString());
    profile.asset = AlertTones::assetOfTone(QStringLiteral("chime_mellow"));
    profile.priority = AlertPriority::low;
    _queueThenSpeak(AlertTones::defaultRole, profile, m_volume / 2, std::move(speak));
}

void AudioService::_queueThenSpeak(const QString &key, const AlertProfile &profile, double volume,
                                   Callback speak) {
    if (!m_soundEnabled) {
        if (speak)
            speak();
        return;
    }
    if (isSilenced(key)) {
        logLine(QStringLiteral("AudioService: quiet hours, not played key=\"%1\"").arg(key));
        return; // neither the tone nor its announcement
    }
    // Stored before playback is tried: if no tone can be started, `_playNext` finds the queue
    // empty and runs the callback within this same call.
    if (speak)
        m_afterQueueCallbacks.push_back(std::move(speak));
    logLine(QStringLiteral("AudioService: playAlert key=\"%1\" asset=\"%2\" priority=%3")
                .arg(key, profile.asset, alertPriorityText(profile.priority)));
    // An urgent tone also cuts off another urgent one. Lower priorities wait for the current tone
    // to end.
    if (profile.priority == AlertPriority::urgent && m_isPlaying) {
        // The tone cut off is dropped, not resumed later.
        m_toneLimit.stop();
        m_player->stop();
        m_isPlaying = false;
    }
    _enqueue(profile, volume);
    // While a tone sounds, its end, failure or time limit will fetch this entry. Starting it here
    // as well would replace the tone being played.
    if (!m_isPlaying)
        _playNext();
}

void AudioService::_enqueue(const AlertProfile &profile, double volume) {
    // The counter rises with each entry, so no two entries tie and equal priorities keep their
    // order.
    m_queue.push({profile, m_env.now(), m_arrivals++, volume});
}

// Starts the next playable tone, or ends the round and runs the waiting callbacks when there is
// none. Callers have already dealt with the previous tone.
void AudioService::_playNext() {
    m_toneLimit.stop();
    // A loop rather than recursion: each tone that cannot be started is skipped for the next.
    while (auto entry = m_queue.takeFirst()) {
        m_isPlaying = true;
        // A negative volume means the entry has none of its own, so it follows the slider as it
        // stands now.
        const double volume = entry->volume >= 0 ? entry->volume : m_volume;
        m_player->setVolume(volume);
        const QUrl source = resolveSource(entry->profile.asset);
        logLine(QStringLiteral("AudioService: playing source=%1 volume=%2")
                    .arg(source.toString(), QString::number(volume)));
        if (const auto error = m_player->play(source)) {
            logLine(QStringLiteral("AudioService: play ERROR \u2192 %1").arg(*error));
            // A source that fails at once sends control back to the loop, so one bad file does not
            // hold up the tones behind it.
            m_isPlaying = false;
            continue;
        }
        // Started anew for each tone, so the limit covers a single tone and not the whole queue.
        m_toneLimit.start(m_time->timings.alertToneLimit);
        if (m_hapticsEnabled)
            _haptics(entry->profile);
        return;
    }
    m_isPlaying = false;
    // Taken out first: a callback that queues another page starts a fresh round.
    std::vector<Callback> callbacks;
    // The swap leaves the member empty. A callback may call back into the service and add to that
    // list, which would invalidate a loop running over it directly.
    callbacks.swap(m_afterQueueCallbacks);
    // Runs in the order the announcements were requested, which can differ from the order of the
    // tones. Two pages queued together are both announced after the second tone.
    for (const Callback &callback : callbacks)
        callback();
}

void AudioService::_haptics(const AlertProfile &) {
    // A desktop PC cannot vibrate; the pattern is kept for devices that can.
}

void AudioService::_onToneEnded() {
    if (!m_isPlaying)
        return; // a late report of a tone already stopped
    _playNext();
}

// A tone that breaks off midway is treated like one that ended: the queue moves on and the tone is
// not retried.
void AudioService::_onToneFailed(const QString &error) {
    if (!m_isPlaying)
        return;
    logLine(QStringLiteral("AudioService: play ERROR \u2192 %1").arg(error));
    _playNext();
}

QUrl AudioService::resolveSource(const QString &asset) const {
    if (!m_customSoundsDir.isEmpty()) {
        // "sounds/ping.wav" is looked up as "ping.wav". A name without a slash is used whole,
        // since -1 + 1 is 0.
        const QString name = asset.mid(asset.lastIndexOf(u'/') + 1);
        const QFileInfo custom(m_customSoundsDir + u'/' + name);
        // Checked for every tone, so a file added or removed while the program runs counts from
        // the next one. A folder of that name is ignored.
        if (custom.isFile())
            return QUrl::fromLocalFile(custom.absoluteFilePath());
    }
    return QUrl(QStringLiteral("qrc:/") + asset);
}

// Goes straight to the queue, so neither quiet hours nor the tones chosen for roles affect what is
// heard. Tones that were waiting are discarded, but their callbacks stay and run after the
// preview.
QCoro::Task<> AudioService::preview(const QString &tone) {
    m_toneLimit.stop();
    m_player->stop();
    m_isPlaying = false;
    m_queue.clear();
    if (!m_soundEnabled)
        co_return;
    // Only the four tones; an id that names none plays as "ping", as the settings screen shows it.
    const QString id = AlertTones::toneIds().contains(tone) ? tone : QStringLiteral("ping");
    AlertProfile profile = AlertTones::profileFor(QString());
    profile.asset = AlertTones::assetOfTone(id);
    _enqueue(profile);
    _playNext();
}

void AudioService::setVolume(double volume) {
    m_volume = qBound(0.0, volume, 1.0);
    // Applies to the sounding tone even if it started at a volume of its own. Waiting entries that
    // carry a volume keep it.
    if (m_isPlaying)
        m_player->setVolume(m_volume);
    Q_EMIT volumeChanged();
    spawn(savePrefs());
}

void AudioService::setSoundEnabled(bool enabled) {
    // Checked only when a tone is requested, so switching off leaves the sounding tone and those
    // already queued to play out.
    m_soundEnabled = enabled;
    Q_EMIT soundEnabledChanged();
    spawn(savePrefs());
}

void AudioService::setHapticsEnabled(bool enabled) {
    m_hapticsEnabled = enabled;
    Q_EMIT hapticsEnabledChanged();
    spawn(savePrefs());
}

// Writes all three settings whichever one changed. Call `init()` before any setter, or the member
// defaults of the other two would overwrite their stored values.
QCoro::Task<> AudioService::savePrefs() {
    Preferences &prefs = Preferences::instance();
    prefs.setDouble(PrefKeys::alertVolume, m_volume);
    prefs.setBool(PrefKeys::soundEnabled, m_soundEnabled);
    prefs.setBool(PrefKeys::hapticsEnabled, m_hapticsEnabled);
    co_return;
}
