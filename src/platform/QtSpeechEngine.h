#pragma once

#include "SpeechEngine.h"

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

    [[nodiscard]] QString engineName() const;

  private:
    void finish(bool ok, const QString &error);

    QTextToSpeech *m_tts = nullptr;
    bool m_busy = false;    // a say() has not been answered with done() yet
    bool m_started = false; // the engine reported Speaking for it
};
