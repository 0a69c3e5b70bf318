/*
 * Speaks text through a media-library voice that voice() builds on demand. The setters store their
 * value and pass it on only to a voice that exists, so they never load the library; say and
 * engineName do.
 */
#include "platform/QtSpeechEngine.h"

#include "platform/media/MediaModule.h"

#include <QTimer>

QtSpeechEngine::QtSpeechEngine(QObject *parent) : SpeechEngine(parent) {}

QtSpeechEngine::~QtSpeechEngine() = default;

media::Voice *QtSpeechEngine::voice() {
    // A failed load is not tried again: m_loadError stays set, and each later say reports the same
    // reason.
    if (m_voice || !m_loadError.isEmpty())
        return m_voice.get();
    QString error;
    const media::Module *module = media::module(&error);
    if (!module) {
        m_loadError = QStringLiteral("the speech library could not be loaded: %1").arg(error);
        return nullptr;
    }
    m_voice.reset(module->createVoice());
    m_voice->onDone = [this](bool ok, const QString &error) { Q_EMIT done(ok, error); };
    // Only settings that were given are passed on; the others stay as the new voice has them.
    if (m_locale)
        m_voice->setLanguage(*m_locale);
    if (m_rate)
        m_voice->setRate(*m_rate);
    if (m_volume)
        m_voice->setVolume(*m_volume);
    return m_voice.get();
}

QString QtSpeechEngine::engineName() {
    return voice() ? m_voice->engineName() : QString();
}

void QtSpeechEngine::setLanguage(const QLocale &locale) {
    m_locale = locale;
    if (m_voice)
        m_voice->setLanguage(locale);
}
void QtSpeechEngine::setRate(double rate) {
    m_rate = rate;
    if (m_voice)
        m_voice->setRate(rate);
}
void QtSpeechEngine::setVolume(double volume) {
    m_volume = volume;
    if (m_voice)
        m_voice->setVolume(volume);
}

void QtSpeechEngine::say(const QString &text) {
    if (!voice()) {
        // Answered from the event loop, as a spoken text would be.
        QTimer::singleShot(0, this, [this] { Q_EMIT done(false, m_loadError); });
        return;
    }
    m_voice->say(text);
}

void QtSpeechEngine::stop() {
    if (m_voice)
        m_voice->stop();
}
