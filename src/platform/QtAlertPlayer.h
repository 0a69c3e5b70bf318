#pragma once

#include "AlertPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

/// @brief The alert player on Qt Multimedia: QMediaPlayer into a QAudioOutput on the default
/// output device; a tone ends at end of media.
class QtAlertPlayer final : public AlertPlayer {
    Q_OBJECT
public:
    explicit QtAlertPlayer(QObject *parent = nullptr);

    void setVolume(double volume) override;
    std::optional<QString> play(const QUrl &source) override;
    void stop() override;

private:
    void fail(const QString &error);

    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_active = false;           // a tone was started and has not ended, failed or been stopped
    bool m_starting = false;         // inside play(): failures are returned, not signalled
    std::optional<QString> m_startError;
};
