/*
 * Speaks queued lines one at a time through a single engine. speakLine appends a line and calls
 * _sayNext if nothing is under way; the engine's done signal or the time limit then leads to
 * _onDone, which reports the text and schedules the next. m_speaking stays true between two queued
 * texts, so a line asked for in that gap waits its turn. The Speaking functions only forward to
 * the one instance.
 */
#include "audio/Speech.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "platform/QtSpeechEngine.h"

#include <QDebug>

Speech &Speech::instance() {
    static Speech *speech = new Speech; // lives until exit, like the engine it owns
    return *speech;
}

Speech::Speech() {
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        qDebug().noquote() << "Speech: no answer from the engine; going on";
        if (m_engine)
            m_engine->stop();
        _onDone(false, QStringLiteral("time limit"));
    });
}

SpeechEngine &Speech::tts() {
    if (!m_engine)
        setEngine(std::make_unique<QtSpeechEngine>());
    return *m_engine;
}

void Speech::setEngine(std::unique_ptr<SpeechEngine> engine) {
    // Lines waiting for the old engine are dropped without a spoken signal, and with m_speaking
    // cleared the next line starts at once.
    m_waiting.clear();
    m_speaking = false;
    m_limit.stop();
    m_engine = std::move(engine);
    connect(m_engine.get(), &SpeechEngine::done, this, &Speech::_onDone);
}

double Speech::qtRate(double rate) {
    // 0.5 maps to 0 and 0.48 to -0.04; results beyond either end are clamped.
    return qBound(-1.0, rate * 2.0 - 1.0, 1.0);
}

QCoro::Task<> Speech::initTts() {
    SpeechEngine &engine = tts();
    engine.setLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
    engine.setRate(qtRate(0.48));
    engine.setVolume(0.9);
    reloadSettings();
    co_return;
}

void Speech::reloadSettings() {
    ttsEnabled = Preferences::instance().getBool(PrefKeys::ttsEnabled, true);
}

QCoro::Task<> Speech::speakPage(const QString &room, const QString &alertType) {
    return speakLine(alertType + QStringLiteral(", ") + room);
}

QCoro::Task<> Speech::speakLine(const QString &line) {
    if (!ttsEnabled)
        co_return;
    // The switch is tested only on entry, so lines already queued are still spoken after it goes
    // off.
    m_waiting.append(line);
    if (!m_speaking)
        _sayNext();
    co_return;
}

void Speech::_sayNext() {
    if (m_waiting.isEmpty()) {
        m_speaking = false;
        return;
    }
    m_speaking = true;
    m_current = m_waiting.takeFirst();
    // Started before say(), so that an engine reporting back from inside say() finds the limit
    // running and _onDone can stop it.
    m_limit.start(m_time->timings.speechLimit);
    tts().say(m_current);
}

void Speech::_onDone(bool ok, const QString &error) {
    // Ignores a late report, such as one for a last text already given up at the time limit.
    if (!m_speaking)
        return;
    m_limit.stop();
    if (!ok)
        qDebug().noquote() << "Speech: not spoken:" << error;
    const QString text = m_current;
    m_current.clear();
    // The next text starts from the event loop, never inside the engine's own notification.
    m_speaking = !m_waiting.isEmpty();
    if (m_speaking)
        QTimer::singleShot(0, this, [this] {
            // A running limit means a text is with the engine: after setEngine, a new line may
            // have started before this call came.
            if (!m_limit.isActive())
                _sayNext();
        });
    Q_EMIT spoken(text, ok);
}

QCoro::Task<> Speaking::initTts() {
    return Speech::instance().initTts();
}

QCoro::Task<> Speaking::speakPage(const QString &room, const QString &alertType) {
    return Speech::instance().speakPage(room, alertType);
}

QCoro::Task<> Speaking::speakLine(const QString &line) {
    return Speech::instance().speakLine(line);
}
