#pragma once

#include "core/TimeContext.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief Sound & Notifications: the alert sound settings of this PC — the master switches, the
/// alert volume, quiet hours and a tone per alert role. The screen keeps its own copy; every save
/// writes all of it and hands volume and switches to the alert player.
class SoundSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY changed)
    Q_PROPERTY(bool soundOn READ soundOn WRITE setSoundOn NOTIFY changed)
    Q_PROPERTY(bool hapticsOn READ hapticsOn WRITE setHapticsOn NOTIFY changed)
    Q_PROPERTY(bool voiceOn READ voiceOn WRITE setVoiceOn NOTIFY changed)
    Q_PROPERTY(bool quietOn READ quietOn NOTIFY changed)
    Q_PROPERTY(int startHour READ startHour NOTIFY changed)
    Q_PROPERTY(int startMinute READ startMinute NOTIFY changed)
    Q_PROPERTY(int endHour READ endHour NOTIFY changed)
    Q_PROPERTY(int endMinute READ endMinute NOTIFY changed)
    /// "12:05 AM" and the like.
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    /// The tone whose preview is sounding ("" for none).
    Q_PROPERTY(QString previewing READ previewing NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    /// The four tones: id, name, description, icon, and the labels of the roles using it.
    Q_PROPERTY(QVariantList tones READ tones NOTIFY changed)
    /// The seven roles: id, label, colour, icon and its tone.
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)

  public:
    explicit SoundSettingsController(QObject *parent = nullptr);

    /// "h:mm AM/PM", the hour 1 to 12.
    static QString twelveHour(int hour, int minute);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] QString volumeText() const;
    [[nodiscard]] bool soundOn() const { return m_soundOn; }
    [[nodiscard]] bool hapticsOn() const { return m_hapticsOn; }
    [[nodiscard]] bool voiceOn() const { return m_voiceOn; }
    [[nodiscard]] bool quietOn() const { return m_quietOn; }
    [[nodiscard]] int startHour() const { return m_startHour; }
    [[nodiscard]] int startMinute() const { return m_startMinute; }
    [[nodiscard]] int endHour() const { return m_endHour; }
    [[nodiscard]] int endMinute() const { return m_endMinute; }
    [[nodiscard]] QString startText() const { return twelveHour(m_startHour, m_startMinute); }
    [[nodiscard]] QString endText() const { return twelveHour(m_endHour, m_endMinute); }
    [[nodiscard]] QString previewing() const { return m_previewing; }
    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] QVariantList tones() const;
    [[nodiscard]] QVariantList roles() const;
    [[nodiscard]] QString toneOf(const QString &role) const;

    /// For a controller built in C++; one built by QML takes its engine's. Set before load().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// Reads every value, each absent key giving its default.
    Q_INVOKABLE void load();
    /// The master switches change only the screen until the next save.
    void setSoundOn(bool on);
    void setHapticsOn(bool on);
    void setVoiceOn(bool on);
    void setTab(int tab);
    /// The slider while dragged; releasing it saves.
    Q_INVOKABLE void dragVolume(double volume);
    Q_INVOKABLE void releaseVolume();
    Q_INVOKABLE void setQuietOn(bool on);
    /// A time chosen in the picker (`end` false: the start).
    Q_INVOKABLE void chooseQuietTime(bool end, int hour, int minute);
    /// A quiet-hours tile: the picker opens on the current start (or end).
    Q_INVOKABLE void requestTime(bool end) {
        Q_EMIT timeRequested(end, end ? m_endHour : m_startHour, end ? m_endMinute : m_startMinute);
    }
    Q_INVOKABLE void chooseTone(const QString &role, const QString &tone);
    Q_INVOKABLE void preview(const QString &tone);
    /// The title bar's "Save".
    Q_INVOKABLE void saveFromButton();
    Q_INVOKABLE void close();

    void savePrefs();

  Q_SIGNALS:
    void changed();
    void snack(const QString &text, const QColor &color, int durationMs);
    void timeRequested(bool end, int hour, int minute);

  private:
    void _preview(const QString &tone);
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    bool m_open = true;
    bool m_loading = true;
    double m_volume = 0.8;
    bool m_soundOn = true;
    bool m_hapticsOn = true;
    bool m_voiceOn = true;
    bool m_quietOn = false;
    int m_startHour = 12, m_startMinute = 0, m_endHour = 13, m_endMinute = 0;
    QHash<QString, QString> m_roleTones;
    QString m_previewing;
    int m_tab = 0;
    QTimer m_previewTimer;
};
