#pragma once

#include "platform/AlertPlayer.h"

#include <memory>

namespace media {
class TonePlayer;
}

/// @brief The alert player on Qt Multimedia: a QMediaPlayer into a QAudioOutput on the default
/// output device, from the media library (media/MediaModule.h); a tone ends at end of media. Both are
/// brought up at the first tone, not at start-up: the library and the first player cost about a
/// tenth of a second, which the first screen should not wait for.
class QtAlertPlayer final : public AlertPlayer {
    Q_OBJECT
  public:
    explicit QtAlertPlayer(QObject *parent = nullptr);
    ~QtAlertPlayer() override;

    void setVolume(double volume) override;
    std::optional<QString> play(const QUrl &source) override;
    void stop() override;

  private:
    std::unique_ptr<media::TonePlayer> m_player;
    double m_volume = 1.0;
};
