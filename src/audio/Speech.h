#pragma once

#include "core/TimeContext.h"
#include "platform/SpeechEngine.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

/// @brief Spoken pages: the one text-to-speech engine of the process and the announcements waiting
/// for it. Texts are spoken one after the other in the order they were asked for; the engine on its
/// own would cut a sentence off when the next one arrives.
class Speech : public QObject {
    Q_OBJECT
  public:
    /// The clock and timings of its time limits (the system's unless a test gives its own, which must
    /// outlive the service's use of it; nullptr puts the system's back).
    void setTimeContext(const TimeContext *time) { m_time = time ? time : &TimeContext::system(); }
    static Speech &instance();

    /// The engine, created at first use (Qt TextToSpeech unless one was installed before).
    SpeechEngine &tts();
    /// Puts `engine` in place of the real one (tests).
    void setEngine(std::unique_ptr<SpeechEngine> engine);

    /// Language "en-US", rate 0.48 (0.5 is the normal pace), volume 0.9, then the tts_enabled switch.
    QCoro::Task<> initTts();
    /// Speaks "{alert type}, {room}" when spoken announcements are on; engine failures are swallowed.
    QCoro::Task<> speakPage(const QString &room, const QString &alertType);
    /// Speaks a line of its own ("Still waiting: …", "… is on the way") on the same terms.
    QCoro::Task<> speakLine(const QString &line);
    /// Reads tts_enabled again (absent: true).
    void reloadSettings();

    bool ttsEnabled = true;

    [[nodiscard]] bool isSpeaking() const { return m_speaking; }
    [[nodiscard]] int waiting() const { return static_cast<int>(m_waiting.size()); }

    /// The rate as the product states it (0 to 1, 0.5 normal) on Qt's scale (-1 to 1, 0 normal).
    [[nodiscard]] static double qtRate(double rate);

  Q_SIGNALS:
    /// One text was spoken to its end, failed, or was given up after the speech limit.
    void spoken(const QString &text, bool ok);

  private:
    const TimeContext *m_time = &TimeContext::system();
    Speech();
    void _sayNext();
    void _onDone(bool ok, const QString &error);

    std::unique_ptr<SpeechEngine> m_engine;
    QStringList m_waiting;
    QString m_current;
    bool m_speaking = false;
    QTimer m_limit; // an engine that never reports back must not hold back later announcements
};

/// The start-up step and the announcement of a page, as free functions beside the alert player.
namespace Speaking {
QCoro::Task<> initTts();
QCoro::Task<> speakPage(const QString &room, const QString &alertType);
QCoro::Task<> speakLine(const QString &line);
} // namespace Speaking
