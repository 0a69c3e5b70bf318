#pragma once

#include <QLocale>
#include <QObject>

/// @brief A text-to-speech engine that speaks one text at a time. The real one is Qt TextToSpeech;
/// tests use a deterministic one.
class SpeechEngine : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual void setLanguage(const QLocale &locale) = 0;
    /// Qt's scale: -1.0 slowest, 0.0 normal pace, 1.0 fastest.
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    /// Starts speaking `text`; `done` follows once it has been spoken or has failed.
    virtual void say(const QString &text) = 0;
    /// Drops the text being spoken (`done` follows).
    virtual void stop() = 0;

  Q_SIGNALS:
    /// The text of the last `say` has been spoken to its end (`ok`) or could not be spoken.
    void done(bool ok, const QString &error);
};
