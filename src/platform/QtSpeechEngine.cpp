#include "platform/QtSpeechEngine.h"

#include <QTextToSpeech>
#include <QTimer>

QtSpeechEngine::QtSpeechEngine(QObject *parent) : SpeechEngine(parent) {}

QTextToSpeech &QtSpeechEngine::tts() {
    if (m_tts)
        return *m_tts;
#ifdef Q_OS_LINUX
    // The embedded Flite voice needs no speech daemon and sounds the same on every PC.
    const bool flite = QTextToSpeech::availableEngines().contains(QStringLiteral("flite"));
    m_tts = flite ? new QTextToSpeech(QStringLiteral("flite"), this) : new QTextToSpeech(this);
#else
    m_tts = new QTextToSpeech(this);
#endif
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (!m_busy)
            return;
        if (state == QTextToSpeech::Speaking)
            m_started = true;
        else if (state == QTextToSpeech::Ready && m_started)
            finish(true, {});
        else if (state == QTextToSpeech::Error)
            finish(false, m_tts->errorString());
    });
    connect(m_tts, &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason, const QString &error) { finish(false, error); });
    if (m_locale)
        m_tts->setLocale(*m_locale);
    if (m_rate)
        m_tts->setRate(*m_rate);
    if (m_volume)
        m_tts->setVolume(*m_volume);
    return *m_tts;
}

QString QtSpeechEngine::engineName() {
    return tts().engine();
}

void QtSpeechEngine::setLanguage(const QLocale &locale) {
    m_locale = locale;
    if (m_tts)
        m_tts->setLocale(locale);
}
void QtSpeechEngine::setRate(double rate) {
    m_rate = rate;
    if (m_tts)
        m_tts->setRate(rate);
}
void QtSpeechEngine::setVolume(double volume) {
    m_volume = volume;
    if (m_tts)
        m_tts->setVolume(volume);
}

void QtSpeechEngine::say(const QString &text) {
    tts();
    if (m_tts->state() == QTextToSpeech::Error) {
        const QString error = m_tts->errorString();
        // Answered from the event loop, as a spoken text would be.
        QTimer::singleShot(0, this, [this, error] { Q_EMIT done(false, error); });
        return;
    }
    m_busy = true;
    m_started = m_tts->state() == QTextToSpeech::Speaking;
    m_tts->say(text);
}

void QtSpeechEngine::stop() {
    if (!m_busy)
        return;
    m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
    finish(false, QStringLiteral("stopped"));
}

void QtSpeechEngine::finish(bool ok, const QString &error) {
    if (!m_busy)
        return;
    m_busy = false;
    m_started = false;
    Q_EMIT done(ok, error);
}
