#pragma once

#include "platform/AlertPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <memory>

/// @brief The alert player on Qt Multimedia: QMediaPlayer into a QAudioOutput on the default
/// output device; a tone ends at end of media. Qt Multimedia is brought up at the first tone, not at
/// start-up: its first player costs about a tenth of a second, which the first screen should not wait for.
class QtAlertPlayer final : public AlertPlayer {
    Q_OBJECT
  public:
    explicit QtAlertPlayer(QObject *parent = nullptr);

    void setVolume(double volume) override;
    std::optional<QString> play(const QUrl &source) override;
    void stop() override;

  private:
    void fail(const QString &error);
    QMediaPlayer &player();

    std::unique_ptr<QAudioOutput> m_output; // outlives the player that plays into it
    std::unique_ptr<QMediaPlayer> m_player;
    double m_volume = 1.0;
    bool m_active = false;   // a tone was started and has not ended, failed or been stopped
    bool m_starting = false; // inside play(): failures are returned, not signalled
    std::optional<QString> m_startError;
};
