// libmendora_media: the back-ends on Qt Multimedia and Qt TextToSpeech (see MediaModule.h).
#include "MediaModule.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTextToSpeech>
#include <QTimer>

#include <memory>

namespace {

// QMediaPlayer into a QAudioOutput on the default output device; a tone ends at end of media. Any
// format GStreamer reads; the tone player hands it only the files it cannot play itself.
class MediaFilePlayer final : public media::TonePlayer {
  public:
    MediaFilePlayer() {
        m_output.setVolume(1.0f);
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_context,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && m_active) {
                                 m_active = false;
                                 if (onFinished)
                                     onFinished();
                             } else if (status == QMediaPlayer::InvalidMedia) {
                                 fail(m_player.errorString().isEmpty() ? QStringLiteral("invalid media")
                                                                       : m_player.errorString());
                             }
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_context,
                         [this](QMediaPlayer::Error, const QString &error) { fail(error); });
    }

    void setVolume(double volume) override { m_output.setVolume(static_cast<float>(volume)); }

    std::optional<QString> play(const QUrl &source) override {
        m_active = false;
        m_player.stop();
        m_starting = true;
        m_startError.reset();
        m_active = true;
        // Setting the same source again would be a no-op and leave the player at the end of the last
        // tone; clearing it first makes every tone start from its beginning.
        m_player.setSource(QUrl());
        m_player.setSource(source);
        if (!m_startError && m_player.error() != QMediaPlayer::NoError)
            m_startError = m_player.errorString();
        if (!m_startError)
            m_player.play();
        m_starting = false;
        if (m_startError) {
            m_active = false;
            return m_startError;
        }
        return std::nullopt;
    }

    void stop() override {
        m_active = false;
        m_player.stop();
    }

  private:
    void fail(const QString &error) {
        if (!m_active)
            return;
        if (m_starting) { // inside play(): returned, not reported
            if (!m_startError)
                m_startError = error;
            return;
        }
        m_active = false;
        m_player.stop();
        if (onFailed)
            onFailed(error);
    }

    QAudioOutput m_output; // outlives the player that plays into it
    QMediaPlayer m_player;
    bool m_active = false;   // a tone was started and has not ended, failed or been stopped
    bool m_starting = false; // inside play()
    std::optional<QString> m_startError;
    QObject m_context; // the connections' receiver, gone first
};

QAudioFormat::SampleFormat sampleFormat(media::PcmFormat::Sample sample) {
    using Sample = media::PcmFormat::Sample;
    switch (sample) {
        case Sample::UInt8:
            return QAudioFormat::UInt8;
        case Sample::Int16:
            return QAudioFormat::Int16;
        case Sample::Int32:
            return QAudioFormat::Int32;
        case Sample::Float:
            return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

// A WAV file's samples straight into the default output device (an audio sink), the built-in tones
// among them; a tone ends when the sink has played the last sample. QMediaPlayer would bring
// GStreamer's player and its plugins into the process, several MB kept for the rest of the day, to
// play the same WAV files; it is made only for a user's tone in another format.
class QtTonePlayer final : public media::TonePlayer {
  public:
    ~QtTonePlayer() override { stop(); }

    void setVolume(double volume) override {
        m_volume = volume;
        if (m_sink)
            m_sink->setVolume(volume);
        if (m_files)
            m_files->setVolume(volume);
    }

    std::optional<QString> play(const QUrl &source) override {
        stop();
        QFile file(source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path()
                                                           : source.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(source.toDisplayString(), file.errorString());
        const QByteArray bytes = file.readAll();
        const media::WavSamples wav = media::findWavSamples(bytes);
        QAudioFormat format;
        format.setSampleRate(wav.format.sampleRate);
        format.setChannelCount(wav.format.channels);
        format.setSampleFormat(sampleFormat(wav.format.sample));
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) // said at once: the media player would only find the same, later
            return QStringLiteral("no audio output");
        if (!wav.error.isEmpty() || !output.isFormatSupported(format))
            return files().play(source);
        m_samples.setData(bytes.mid(wav.offset, wav.length));
        m_samples.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(output, format);
        m_sink->setVolume(m_volume);
        QObject::connect(m_sink, &QAudioSink::stateChanged, &m_context,
                         [this, sink = m_sink](QAudio::State state) { stateChanged(sink, state); });
        m_active = true;
        m_sink->start(&m_samples);
        if (m_sink->error() != QAudio::NoError) {
            const QString error = errorText(m_sink->error());
            stop();
            return error;
        }
        return std::nullopt;
    }

    void stop() override {
        m_active = false;
        if (m_sink) {
            QObject::disconnect(m_sink, nullptr, &m_context, nullptr);
            m_sink->stop();
            // Not deleted here: a tone's end may start the next one from within the sink's signal.
            m_sink->deleteLater();
            m_sink = nullptr;
        }
        m_samples.close();
        if (m_files)
            m_files->stop();
    }

  private:
    static QString errorText(QAudio::Error error) {
        switch (error) {
            case QAudio::OpenError:
                return QStringLiteral("the audio output could not be opened");
            case QAudio::IOError:
                return QStringLiteral("the audio output failed");
            case QAudio::FatalError:
                return QStringLiteral("the audio output is not available");
            default:
                return QStringLiteral("the audio output stopped");
        }
    }

    void stateChanged(QAudioSink *sink, QAudio::State state) {
        if (!m_active || sink != m_sink)
            return;
        if (state == QAudio::IdleState && m_samples.atEnd()) {
            stop();
            if (onFinished)
                onFinished();
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            const QString error = errorText(sink->error());
            stop();
            if (onFailed)
                onFailed(error);
        }
    }

    MediaFilePlayer &files() {
        if (!m_files) {
            m_files = std::make_unique<MediaFilePlayer>();
            m_files->setVolume(m_volume);
            m_files->onFinished = [this] {
                if (onFinished)
                    onFinished();
            };
            m_files->onFailed = [this](const QString &error) {
                if (onFailed)
                    onFailed(error);
            };
        }
        return *m_files;
    }

    double m_volume = 1.0;
    QBuffer m_samples;
    QAudioSink *m_sink = nullptr; // the tone playing, or none
    bool m_active = false;
    std::unique_ptr<MediaFilePlayer> m_files; // made for the first file the sink cannot play
    QObject m_context;                        // the connections' receiver
};

// Qt TextToSpeech: the embedded Flite voice on Linux when it is installed, else the platform's
// default engine (SAPI/WinRT on Windows).
class QtVoice final : public media::Voice {
  public:
    QtVoice() {
#ifdef Q_OS_LINUX
        // The embedded Flite voice needs no speech daemon and sounds the same on every PC.
        const bool flite = QTextToSpeech::availableEngines().contains(QStringLiteral("flite"));
        m_tts = flite ? std::make_unique<QTextToSpeech>(QStringLiteral("flite"))
                      : std::make_unique<QTextToSpeech>();
#else
        m_tts = std::make_unique<QTextToSpeech>();
#endif
        QObject::connect(m_tts.get(), &QTextToSpeech::stateChanged, &m_context,
                         [this](QTextToSpeech::State state) {
                             if (!m_busy)
                                 return;
                             if (state == QTextToSpeech::Speaking)
                                 m_started = true;
                             else if (state == QTextToSpeech::Ready && m_started)
                                 finish(true, {});
                             else if (state == QTextToSpeech::Error)
                                 finish(false, m_tts->errorString());
                         });
        QObject::connect(m_tts.get(), &QTextToSpeech::errorOccurred, &m_context,
                         [this](QTextToSpeech::ErrorReason, const QString &error) { finish(false, error); });
    }

    void setLanguage(const QLocale &locale) override {
        m_tts->setLocale(locale);
    }
    void setRate(double rate) override {
        m_tts->setRate(rate);
    }
    void setVolume(double volume) override {
        m_tts->setVolume(volume);
    }
    QString engineName() override {
        return m_tts->engine();
    }

    void say(const QString &text) override {
        if (m_tts->state() == QTextToSpeech::Error) {
            const QString error = m_tts->errorString();
            // Answered from the event loop, as a spoken text would be.
            QTimer::singleShot(0, &m_context, [this, error] {
                if (onDone)
                    onDone(false, error);
            });
            return;
        }
        m_busy = true;
        m_started = m_tts->state() == QTextToSpeech::Speaking;
        m_tts->say(text);
    }

    void stop() override {
        if (!m_busy)
            return;
        m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
        finish(false, QStringLiteral("stopped"));
    }

  private:
    void finish(bool ok, const QString &error) {
        if (!m_busy)
            return;
        m_busy = false;
        m_started = false;
        if (onDone)
            onDone(ok, error);
    }

    std::unique_ptr<QTextToSpeech> m_tts;
    QObject m_context;      // the connections' receiver, gone before the engine
    bool m_busy = false;    // a say() has not been answered yet
    bool m_started = false; // the engine reported Speaking for it
};

media::PcmFormat::Sample sampleOf(QAudioFormat::SampleFormat format) {
    switch (format) {
        case QAudioFormat::UInt8:
            return media::PcmFormat::Sample::UInt8;
        case QAudioFormat::Int32:
            return media::PcmFormat::Sample::Int32;
        case QAudioFormat::Float:
            return media::PcmFormat::Sample::Float;
        default:
            return media::PcmFormat::Sample::Int16;
    }
}

// The default microphone.
class QtMicrophone final : public media::Microphone {
  public:
    ~QtMicrophone() override { stop(); }

    QString start(int sampleRate, media::PcmFormat *format) override {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return QStringLiteral("no microphone");
        QAudioFormat wanted;
        wanted.setSampleRate(sampleRate);
        wanted.setChannelCount(1);
        wanted.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(wanted))
            wanted = device.preferredFormat();
        m_source = std::make_unique<QAudioSource>(device, wanted);
        m_source->setBufferSize(wanted.bytesForDuration(100'000));
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            m_source.reset();
            m_io = nullptr;
            return QStringLiteral("the microphone could not be opened");
        }
        *format = {wanted.sampleRate(), wanted.channelCount(), sampleOf(wanted.sampleFormat())};
        QObject::connect(m_io, &QIODevice::readyRead, &m_context, [this] {
            const QByteArray data = m_io->readAll();
            if (onData && !data.isEmpty())
                onData(data.constData(), data.size());
        });
        QObject::connect(m_source.get(), &QAudioSource::stateChanged, &m_context,
                         [this](QAudio::State state) {
                             if (state == QAudio::StoppedState && m_source &&
                                 m_source->error() != QAudio::NoError && onLost)
                                 onLost();
                         });
        return {};
    }

    void stop() override {
        if (!m_source)
            return;
        m_source->disconnect(&m_context);
        if (m_io)
            m_io->disconnect(&m_context);
        m_source->stop();
        m_source.reset();
        m_io = nullptr;
    }

  private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QObject m_context; // the connections' receiver, gone first
};

const media::Module kModule{
    []() -> media::TonePlayer * { return new QtTonePlayer; },
    []() -> media::Voice * { return new QtVoice; },
    []() -> media::Microphone * { return new QtMicrophone; },
    [] { return !QMediaDevices::audioInputs().isEmpty(); },
};
} // namespace

extern "C" Q_DECL_EXPORT const media::Module *mendora_media() {
    return &kModule;
}
