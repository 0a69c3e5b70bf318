/*
 * Plays alert tones through a media-library player built at the first play; until then setVolume
 * only remembers its value and stop does nothing.
 */
#include "platform/QtAlertPlayer.h"

#include "platform/media/MediaModule.h"

QtAlertPlayer::QtAlertPlayer(QObject *parent) : AlertPlayer(parent) {}

// Defined here because deleting m_player needs the complete TonePlayer type, which the header only
// declares.
QtAlertPlayer::~QtAlertPlayer() = default;

void QtAlertPlayer::setVolume(double volume) {
    m_volume = volume;
    if (m_player)
        m_player->setVolume(volume);
}

std::optional<QString> QtAlertPlayer::play(const QUrl &source) {
    if (!m_player) {
        QString error;
        const media::Module *module = media::module(&error);
        // m_player stays empty, so the next play asks for the library again.
        if (!module)
            return QStringLiteral("the sound library could not be loaded: %1").arg(error);
        m_player.reset(module->createTonePlayer());
        m_player->setVolume(m_volume);
        m_player->onFinished = [this] { Q_EMIT finished(); };
        m_player->onFailed = [this](const QString &error) { Q_EMIT failed(error); };
    }
    return m_player->play(source);
}

void QtAlertPlayer::stop() {
    if (m_player)
        m_player->stop();
}
