#include "platform/QtAlertPlayer.h"

QtAlertPlayer::QtAlertPlayer(QObject *parent) : AlertPlayer(parent) {}

QMediaPlayer &QtAlertPlayer::player() {
    if (m_player)
        return *m_player;
    m_output = std::make_unique<QAudioOutput>();
    m_output->setVolume(static_cast<float>(m_volume));
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia && m_active) {
                    m_active = false;
                    Q_EMIT finished();
                } else if (status == QMediaPlayer::InvalidMedia) {
                    fail(m_player->errorString().isEmpty() ? QStringLiteral("invalid media")
                                                           : m_player->errorString());
                }
            });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &error) { fail(error); });
    return *m_player;
}

void QtAlertPlayer::setVolume(double volume) {
    m_volume = volume;
    if (m_output)
        m_output->setVolume(static_cast<float>(volume));
}

std::optional<QString> QtAlertPlayer::play(const QUrl &source) {
    QMediaPlayer &mp = player();
    m_active = false;
    mp.stop();
    m_starting = true;
    m_startError.reset();
    m_active = true;
    // Setting the same source again would be a no-op and leave the player at the end of the last
    // tone; clearing it first makes every tone start from its beginning.
    mp.setSource(QUrl());
    mp.setSource(source);
    if (!m_startError && mp.error() != QMediaPlayer::NoError)
        m_startError = mp.errorString();
    if (!m_startError)
        mp.play();
    m_starting = false;
    if (m_startError) {
        m_active = false;
        return m_startError;
    }
    return std::nullopt;
}

void QtAlertPlayer::stop() {
    m_active = false;
    if (m_player)
        m_player->stop();
}

void QtAlertPlayer::fail(const QString &error) {
    if (!m_active)
        return;
    if (m_starting) {
        if (!m_startError)
            m_startError = error;
        return;
    }
    m_active = false;
    m_player->stop();
    Q_EMIT failed(error);
}
