#include "platform/AudioFeed.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {
// A sample on the scale -1…1.
float normalized(const char *sample, media::PcmFormat::Sample format) {
    switch (format) {
        case media::PcmFormat::Sample::UInt8:
            // Unsigned bytes rest at 128: 0 gives -1, 128 gives 0 and 255 about 0.992.
            return (float(quint8(*sample)) - 128.f) / 128.f;
        case media::PcmFormat::Sample::Int16:
            // convert multiplies by the same 32767, so a 16-bit mono sample keeps its value.
            return float(qFromLittleEndian<qint16>(sample)) / 32767.f;
        case media::PcmFormat::Sample::Int32:
            return float(double(qFromLittleEndian<qint32>(sample)) / 2147483647.0);
        case media::PcmFormat::Sample::Float:
            return qFromLittleEndian<float>(sample);
    }
    return 0.f;
}
} // namespace

// m_step is the number of input samples each output sample advances: 3 from 48 kHz, 0.5 from 8
// kHz.
PcmConverter::PcmConverter(const media::PcmFormat &from)
    : m_from(from), m_step(double(from.sampleRate) / AudioFeed::kSampleRate) {
    // Without a reduction in rate nothing can fold back into the audible range; m_taps stays
    // empty, which tells convert to skip the filter.
    if (m_step <= 1.0)
        return;
    // A windowed-sinc low-pass (Hamming window) with its edge at 7.2 kHz, 0.45 of the output rate,
    // at the input rate.
    constexpr int kTaps = 63;
    const double cutoff = 0.45 * AudioFeed::kSampleRate / double(from.sampleRate); // of the input rate
    m_taps.resize(kTaps);
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
        const double x = k - (kTaps - 1) / 2.0;
        // The middle tap (k = 31) has x exactly 0, where the formula would divide by zero; 2 *
        // cutoff is its limit there.
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
        const double window = 0.54 - 0.46 * std::cos(2 * M_PI * k / (kTaps - 1));
        m_taps[size_t(k)] = float(sinc * window);
        sum += sinc * window;
    }
    for (float &t : m_taps) // unity gain for what passes
        t = float(t / sum);
    // 62 zeros stand for silence before the stream, so the first sample has a full filter window.
    m_history.assign(m_taps.size() - 1, 0.f);
}

std::vector<int16_t> PcmConverter::convert(const char *data, qsizetype bytes) {
    const int frameBytes = m_from.bytesPerFrame();
    const int channels = std::max(1, m_from.channels);
    // Bytes after the last whole frame are dropped, not kept for the next call, so chunks must end
    // on a frame boundary.
    const qsizetype frames = frameBytes > 0 ? bytes / frameBytes : 0;
    // Mono, on the 16-bit scale.
    std::vector<float> in(static_cast<size_t>(frames));
    for (qsizetype f = 0; f < frames; ++f) {
        const char *frame = data + f * frameBytes;
        float sum = 0.f;
        for (int c = 0; c < channels; ++c)
            sum += normalized(frame + c * m_from.bytesPerSample(), m_from.sample);
        in[size_t(f)] = sum / float(channels) * 32767.f;
    }
    std::vector<int16_t> out;
    // Leaves before any state changes. A step of 0 would keep the loop below from ever advancing.
    if (in.empty() || m_step <= 0)
        return out;
    if (!m_taps.empty()) {
        std::vector<float> ext = m_history;
        ext.insert(ext.end(), in.begin(), in.end());
        // ext holds the 62 earlier samples and then this chunk, so the window for sample i ends at
        // that sample. Reading from ext lets in be overwritten, and the output lags by 31 input
        // samples.
        for (size_t i = 0; i < in.size(); ++i) {
            float acc = 0.f;
            for (size_t k = 0; k < m_taps.size(); ++k)
                acc += m_taps[k] * ext[i + k];
            in[i] = acc;
        }
        m_history.assign(ext.end() - qsizetype(m_history.size()), ext.end());
    }
    if (m_first) { // nothing before the first chunk: it starts on its own first sample
        m_last = in.front();
        m_first = false;
    }
    // Positions count from the previous chunk's last sample (0) through this chunk's samples (1…n).
    const auto at = [&](qsizetype i) { return i == 0 ? m_last : in[size_t(i - 1)]; };
    const double n = double(in.size());
    out.reserve(size_t(n / m_step) + 1);
    for (; m_pos <= n; m_pos += m_step) {
        const auto k = qsizetype(m_pos);
        const double frac = m_pos - double(k);
        const float a = at(k);
        // k reaches n only when the position is exactly the last sample; frac is then 0, and there
        // is no next sample to read.
        const float b = k + 1 <= qsizetype(n) ? at(k + 1) : a;
        // Filter overshoot or float input beyond full scale is held at the limits instead of
        // wrapping.
        out.push_back(int16_t(std::clamp(std::lround(a + (b - a) * frac), -32768L, 32767L)));
    }
    // Carries the position into the next chunk: with step 3 and 4 samples, position 1 yields
    // samples 1 and 4 and moves to 7, which becomes 3 in the next chunk.
    m_pos -= n;
    m_last = in.back();
    return out;
}

std::optional<std::vector<int16_t>> readWav16kMono(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray b = file.readAll();
    const media::WavSamples wav = media::findWavSamples(b);
    if (!wav.error.isEmpty()) {
        *error = wav.error;
        return std::nullopt;
    }
    return PcmConverter(wav.format).convert(b.constData() + wav.offset, wav.length);
}

MicrophoneFeed::~MicrophoneFeed() {
    stop();
}

QString MicrophoneFeed::start() {
    stop();
    if (!m_microphone) {
        QString error;
        const media::Module *module = media::module(&error);
        if (!module)
            return QStringLiteral("the sound library could not be loaded: %1").arg(error);
        m_microphone.reset(module->createMicrophone());
        m_microphone->onData = [this](const char *data, qsizetype bytes) {
            // A very short chunk may yield no sample when the rate comes down; the converter keeps
            // its place for the next one.
            const std::vector<int16_t> samples = m_converter->convert(data, bytes);
            if (onSamples && !samples.empty())
                onSamples(samples.data(), samples.size());
        };
        m_microphone->onLost = [this] { // no more audio
            if (onEnd)
                onEnd();
        };
    }
    media::PcmFormat format;
    if (QString error = m_microphone->start(AudioFeed::kSampleRate, &format); !error.isEmpty())
        return error;
    // A new converter for each start: the reported format may differ, and no filter history may
    // carry over from an earlier recording.
    m_converter.emplace(format);
    return {};
}

void MicrophoneFeed::stop() {
    if (m_microphone)
        m_microphone->stop();
}

FileFeed::FileFeed(QString path, bool realTime, QObject *parent)
    : AudioFeed(parent), m_path(std::move(path)) {
    // In real time each tick sends a tenth of a second, matching kChunk; at 0 the timer fires as
    // fast as the event loop allows.
    m_pump.setInterval(realTime ? 100 : 0);
    connect(&m_pump, &QTimer::timeout, this, &FileFeed::next);
}

QString FileFeed::start() {
    QString error;
    auto samples = readWav16kMono(m_path, &error);
    if (!samples)
        return QStringLiteral("cannot read %1: %2").arg(m_path, error);
    m_samples = std::move(*samples);
    // Each start plays from the beginning, even after a stop halfway.
    m_at = 0;
    m_pump.start();
    return {};
}

void FileFeed::stop() {
    m_pump.stop();
}

void FileFeed::next() {
    constexpr std::size_t kChunk = AudioFeed::kSampleRate / 10;
    const std::size_t count = std::min(kChunk, m_samples.size() - m_at);
    if (count > 0 && onSamples)
        onSamples(m_samples.data() + m_at, count);
    m_at += count;
    // onSamples may have called stop, and then onEnd must not follow. The timer is stopped before
    // onEnd, so a start made from there is not undone.
    if (m_at >= m_samples.size() && m_pump.isActive()) {
        m_pump.stop();
        if (onEnd)
            onEnd();
    }
}
