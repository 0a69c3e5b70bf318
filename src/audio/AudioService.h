#pragma once

#include "audio/AlertProfile.h"
#include "audio/AlertQueue.h"
#include "audio/QuietHours.h"
#include "core/TimeContext.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class AlertPlayer;

/// @brief The single tone player of the process. Alert tones wait in a priority queue (urgent cuts
/// off whatever sounds; the rest play highest priority first, then in order of arrival); spoken
/// announcements wait until the queue has run dry, so speech never talks over a tone.
class AudioService : public QObject {
    Q_OBJECT
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(bool hapticsEnabled READ hapticsEnabled WRITE setHapticsEnabled NOTIFY hapticsEnabledChanged)
  public:
    /// The clock and timings of its time limits (the system's unless a test gives its own, which must
    /// outlive the service's use of it; nullptr puts the system's back).
    void setTimeContext(const TimeContext *time) { m_time = time ? time : &TimeContext::system(); }
    using Callback = std::function<void()>;

    /// What the service asks of its surroundings; tests put a manual clock and a scratch folder here.
    struct Environment {
        std::function<QDateTime()> now;           // local time: queue stamps and quiet hours
        std::function<QString()> documentsFolder; // the user's documents folder; empty when unknown
        static Environment system();
    };

    /// The process-wide service on Qt Multimedia, created on first use.
    static AudioService &instance();

    AudioService(std::unique_ptr<AlertPlayer> player, Environment environment, QObject *parent = nullptr);
    ~AudioService() override;

    /// Loads the stored settings and prepares "{documents}/custom_sounds".
    QCoro::Task<> init();

    /// Queues the tone of an alert type by its priority (nothing when sounds are off or quiet hours
    /// hold it back). Returns at once.
    void playAlert(const QString &name);
    /// As playAlert, then `speak` once the queue has run dry; with sounds off `speak` runs at once.
    /// `louder` steps of the volume slider above the user's volume (never above full): a page nobody
    /// answered, raised again.
    void playAlertThenSpeak(const QString &name, Callback speak, int louder = 0);
    /// A soft chime (the mellow tone at half the user's volume, low priority), then `speak` as above;
    /// quiet hours hold both back.
    void playChimeThenSpeak(Callback speak);
    /// One step of the volume slider.
    static constexpr double kVolumeStep = 0.1;
    /// Plays one of the four tones by id ("chime_high", ...) on its own, emptying the queue first.
    QCoro::Task<> preview(const QString &tone);

    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] bool soundEnabled() const { return m_soundEnabled; }
    [[nodiscard]] bool hapticsEnabled() const { return m_hapticsEnabled; }
    void setVolume(double volume);
    void setSoundEnabled(bool enabled);
    void setHapticsEnabled(bool enabled);
    /// Writes alert_volume, sound_enabled and haptics_enabled.
    QCoro::Task<> savePrefs();

    /// Reads the quiet-hours window, the tone of each role and the speech switch again (after the
    /// settings screen saved them).
    void reloadSettings();

    /// The source a built-in asset plays from: the user's file of the same name in the custom-sounds
    /// folder when there is one, else the embedded asset.
    [[nodiscard]] QUrl resolveSource(const QString &asset) const;

    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] const AlertQueue &queue() const { return m_queue; }
    [[nodiscard]] QString customSoundsDir() const { return m_customSoundsDir; }
    [[nodiscard]] int pendingCallbacks() const { return static_cast<int>(m_afterQueueCallbacks.size()); }
    [[nodiscard]] const QuietHours &quietHours() const { return m_quietHours; }

    /// The profile an alert type plays with: the table's, with the role's chosen tone in place of the
    /// table's when one of the four tones was chosen.
    [[nodiscard]] AlertProfile profileForKey(const QString &key) const;
    /// True when quiet hours hold this (normalised) alert type's tone and announcement back now.
    [[nodiscard]] bool isSilenced(const QString &key) const;

  Q_SIGNALS:
    void volumeChanged();
    void soundEnabledChanged();
    void hapticsEnabledChanged();

  private:
    const TimeContext *m_time = &TimeContext::system();
    void _playNext();
    void _onToneEnded();
    void _onToneFailed(const QString &error);
    void _haptics(const AlertProfile &profile);
    void _enqueue(const AlertProfile &profile, double volume = -1);
    void _queueThenSpeak(const QString &key, const AlertProfile &profile, double volume, Callback speak);

    std::unique_ptr<AlertPlayer> m_player;
    Environment m_env;
    AlertQueue m_queue;
    bool m_isPlaying = false;
    double m_volume = 0.8;
    bool m_soundEnabled = true;
    bool m_hapticsEnabled = true;
    QString m_customSoundsDir; // empty: none
    std::vector<Callback> m_afterQueueCallbacks;
    uint64_t m_arrivals = 0;
    QuietHours m_quietHours;
    QHash<QString, QString> m_roleTones; // role id -> tone id, only valid tone ids
    QTimer m_toneLimit;                  // a tone that never reports its end must not hold the queue
};
