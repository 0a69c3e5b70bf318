#pragma once

#include "platform/SpeechEngine.h"

#include <QLocale>

#include <optional>

class QTextToSpeech;

/// @brief Speech through Qt TextToSpeech: the embedded Flite voice on Linux when it is installed,
/// else the platform's default engine (SAPI/WinRT on Windows).
class QtSpeechEngine final : public SpeechEngine {
    Q_OBJECT
  public:
    explicit QtSpeechEngine(QObject *parent = nullptr);

    void setLanguage(const QLocale &locale) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void say(const QString &text) override;
    void stop() override;

    [[nodiscard]] QString engineName();

  private:
    /// The Qt engine, built at its first use: loading the voice takes several milliseconds that
    /// start-up need not wait for. Settings given before then are applied when it is built.
    QTextToSpeech &tts();
    void finish(bool ok, const QString &error);

    QTextToSpeech *m_tts = nullptr;
    std::optional<QLocale> m_locale;
    std::optional<double> m_rate;
    std::optional<double> m_volume;
    bool m_busy = false;    // a say() has not been answered with done() yet
    bool m_started = false; // the engine reported Speaking for it
};
