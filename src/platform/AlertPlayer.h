#pragma once

#include <QObject>
#include <QUrl>

#include <optional>

/// @brief Plays one tone at a time and says when it ended. The alert queue drives it; the real one
/// is Qt Multimedia, tests use a deterministic one.
class AlertPlayer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    /// 0.0 to 1.0; applies to the tone playing now and to later ones.
    virtual void setVolume(double volume) = 0;
    /// Starts `source` (a "qrc:" asset or a "file:" URL), replacing whatever plays. Returns the error
    /// text when it cannot be started; later failures come as `failed`.
    virtual std::optional<QString> play(const QUrl &source) = 0;
    /// Stops the tone playing now; neither `finished` nor `failed` follows for it.
    virtual void stop() = 0;

  Q_SIGNALS:
    /// The tone that `play` started played to its end.
    void finished();
    /// The tone that `play` started broke off with an error.
    void failed(const QString &error);
};
