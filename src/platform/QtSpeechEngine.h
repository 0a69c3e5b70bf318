#pragma once

#include "platform/SpeechEngine.h"

#include <QLocale>

#include <memory>
#include <optional>

namespace media {
class Voice;
}

/// @brief Speech through Qt TextToSpeech, from the media library (media/MediaModule.h): the embedded
/// Flite voice on Linux when it is installed, else the platform's default engine (SAPI/WinRT on
/// Windows).
class QtSpeechEngine final : public SpeechEngine {
    Q_OBJECT
  public:
    explicit QtSpeechEngine(QObject *parent = nullptr);
    ~QtSpeechEngine() override;

    void setLanguage(const QLocale &locale) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void say(const QString &text) override;
    void stop() override;

    /// Empty when the media library cannot be loaded.
    [[nodiscard]] QString engineName();

  private:
    /// The voice, built at its first use: loading the library and the voice takes time that start-up
    /// need not wait for. Settings given before then are applied when it is built. Nullptr, with the
    /// reason in `m_loadError`, when the library cannot be loaded.
    media::Voice *voice();

    std::unique_ptr<media::Voice> m_voice;
    QString m_loadError;
    std::optional<QLocale> m_locale;
    std::optional<double> m_rate;
    std::optional<double> m_volume;
};
