#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <optional>

/// The sound, speech and microphone back-ends, in a library of their own (libmendora_media) that the
/// client opens at the first tone, spoken text or listen. Qt Multimedia brings PulseAudio and a dozen
/// codec libraries with it; linked into the client they were loaded, and every symbol bound, before
/// the first frame of every start. Only this header is shared: plain classes, with callbacks in
/// place of signals, so that nothing of the client's own libraries is needed on the other side.
namespace media {

/// The samples a microphone gives: any rate, channel count and sample format, interleaved.
struct PcmFormat {
    enum class Sample { UInt8, Int16, Int32, Float };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Int16;

    [[nodiscard]] bool isValid() const { return sampleRate > 0 && channels > 0; }
    [[nodiscard]] int bytesPerSample() const {
        return sample == Sample::UInt8 ? 1 : sample == Sample::Int16 ? 2 : 4;
    }
    [[nodiscard]] int bytesPerFrame() const { return bytesPerSample() * channels; }
};

/// Where a WAV file's samples lie and what they are, from its "fmt " and "data" chunks; `error` says
/// why there are none: not a WAV file, or samples other than 8-, 16- or 32-bit integers or 32-bit
/// floats. Shared by the tone player and the recogniser's file input.
struct WavSamples {
    PcmFormat format;
    qsizetype offset = 0; ///< of the first sample, in the file's bytes
    qsizetype length = 0; ///< in bytes
    QString error;
};

inline WavSamples findWavSamples(const QByteArray &b) {
    WavSamples wav;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") {
        wav.error = QStringLiteral("not a WAV file");
        return wav;
    }
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        // A writer that streamed its output may leave the size open: the chunk runs to the end.
        const qsizetype size = std::min<qsizetype>(u32(at + 4), b.size() - at - 8);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16) {
            const quint16 tag = u16(body);
            const int bits = u16(body + 14);
            wav.format.channels = u16(body + 2);
            wav.format.sampleRate = int(u32(body + 4));
            const bool isFloat = tag == 3 || (tag == 0xFFFE && size >= 26 && u16(body + 24) == 3);
            using Sample = PcmFormat::Sample;
            if (isFloat && bits == 32)
                wav.format.sample = Sample::Float;
            else if (!isFloat && bits == 8)
                wav.format.sample = Sample::UInt8;
            else if (!isFloat && bits == 16)
                wav.format.sample = Sample::Int16;
            else if (!isFloat && bits == 32)
                wav.format.sample = Sample::Int32;
            else {
                wav.error = QStringLiteral("unsupported WAV sample format (%1 bits)").arg(bits);
                return wav;
            }
        } else if (id == "data") {
            if (!wav.format.isValid())
                wav.error = QStringLiteral("WAV data before its format");
            wav.offset = body;
            wav.length = size;
            return wav;
        }
        at = body + size + (size & 1);
    }
    wav.error = QStringLiteral("no audio in the WAV file");
    return wav;
}

/// One tone at a time into the default output device.
class TonePlayer {
  public:
    virtual ~TonePlayer() = default;
    virtual void setVolume(double volume) = 0;
    /// Starts `source`, replacing whatever plays; the error text when it cannot be started.
    virtual std::optional<QString> play(const QUrl &source) = 0;
    /// Neither callback follows for the tone stopped.
    virtual void stop() = 0;

    std::function<void()> onFinished;
    std::function<void(const QString &error)> onFailed;
};

/// Text to speech, one text at a time.
class Voice {
  public:
    virtual ~Voice() = default;
    virtual void setLanguage(const QLocale &locale) = 0;
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    /// `onDone` follows once the text was spoken or could not be.
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual QString engineName() = 0;

    std::function<void(bool ok, const QString &error)> onDone;
};

/// The default microphone.
class Microphone {
  public:
    virtual ~Microphone() = default;
    /// Asks for `sampleRate` mono 16-bit samples, or takes the device's own format when it cannot
    /// give those. Empty once audio is coming, else why it cannot; `format` then says what `onData`
    /// gives.
    virtual QString start(int sampleRate, PcmFormat *format) = 0;
    virtual void stop() = 0;

    std::function<void(const char *data, qsizetype bytes)> onData;
    /// The device went away or failed while capturing.
    std::function<void()> onLost;
};

/// What the library offers, from its one exported function `mendora_media`.
struct Module {
    TonePlayer *(*createTonePlayer)();
    Voice *(*createVoice)();
    Microphone *(*createMicrophone)();
    bool (*hasMicrophone)();
};

/// The library, opened on the first call; nullptr, with the reason in `error`, when it cannot be.
const Module *module(QString *error);
/// The library at `path`, opened now; nullptr, with the reason in `error`, when it cannot be.
const Module *openModule(const QString &path, QString *error);

} // namespace media
