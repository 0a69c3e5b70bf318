#pragma once

#include "platform/media/MediaModule.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// @brief Turns audio of any rate, channel count and sample format Qt captures into 16 kHz mono
/// 16-bit samples, one chunk after another (the resampler's position carries over). Audio faster
/// than 16 kHz is low-passed below 8 kHz first, so that what lies above it cannot fold back into the
/// band speech is heard in.
class PcmConverter {
  public:
    explicit PcmConverter(const media::PcmFormat &from);
    std::vector<int16_t> convert(const char *data, qsizetype bytes);

  private:
    media::PcmFormat m_from;
    double m_step;                // input samples per output sample
    std::vector<float> m_taps;    // the low-pass filter, empty when not decimating
    std::vector<float> m_history; // the input samples before this chunk that the filter still needs
    double m_pos = 1.0;           // next output's position, 0 being the last sample of the chunk before
    float m_last = 0.f;
    bool m_first = true;
};

/// @brief A WAV file's audio as 16 kHz mono 16-bit samples (PCM 8/16/32-bit or 32-bit float, any
/// rate and channel count); nothing, with the reason in `error`, when it cannot be read.
std::optional<std::vector<int16_t>> readWav16kMono(const QString &path, QString *error);

/// @brief Where a listen's audio comes from: 16 kHz mono samples handed on as they arrive, and the
/// end of the audio when it has one.
class AudioFeed : public QObject {
    Q_OBJECT
  public:
    /// The rate every feed hands on: what speech recognisers take.
    static constexpr int kSampleRate = 16000;
    using QObject::QObject;
    std::function<void(const int16_t *samples, std::size_t count)> onSamples;
    std::function<void()> onEnd;

    /// Empty once audio is coming, else why it cannot.
    virtual QString start() = 0;
    virtual void stop() = 0;
};

/// @brief The default microphone, through Qt Multimedia in the media library, asked for 16 kHz mono
/// (converted when the device gives something else).
class MicrophoneFeed : public AudioFeed {
    Q_OBJECT
  public:
    using AudioFeed::AudioFeed;
    ~MicrophoneFeed() override;
    QString start() override;
    void stop() override;

  private:
    std::unique_ptr<media::Microphone> m_microphone;
    std::optional<PcmConverter> m_converter;
};

/// @brief A recorded WAV file, handed on in 100 ms chunks, as fast as they are taken or at the pace
/// of speech; its end is the end of the audio.
class FileFeed : public AudioFeed {
    Q_OBJECT
  public:
    /// `realTime`: one chunk every 100 ms, as a microphone would give them.
    FileFeed(QString path, bool realTime, QObject *parent = nullptr);
    QString start() override;
    void stop() override;

  private:
    void next();
    QString m_path;
    std::vector<int16_t> m_samples;
    std::size_t m_at = 0;
    QTimer m_pump;
};
