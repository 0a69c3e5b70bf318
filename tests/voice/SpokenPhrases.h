#pragma once

// Spoken test phrases, made at test time by espeak-ng (a real part of the test set-up: a missing
// espeak-ng fails the test) and written as 16 kHz mono WAV files with silence around the speech.
#include "WhiteNoise.h"
#include "platform/AudioFeed.h"

#include <QDir>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

namespace SpokenPhrases {

inline bool writeWav16k(const QString &path, const std::vector<int16_t> &samples) {
    QByteArray data(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 2));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    QByteArray wav("RIFF");
    const auto put = [&wav](auto value) {
        char b[sizeof(value)];
        qToLittleEndian(value, b);
        wav.append(b, sizeof(value));
    };
    put(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    put(quint32(16));
    put(quint16(1));
    put(quint16(1));
    put(quint32(16000));
    put(quint32(32000));
    put(quint16(2));
    put(quint16(16));
    wav.append("data");
    put(quint32(data.size()));
    wav.append(data);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

/// `text` said by espeak-ng's `voice`, with `before` and `after` milliseconds of silence; the WAV
/// file's path, or empty (with a test failure logged) when it could not be made.
inline QString say(const QDir &dir, const QString &text, const QString &voice, int before = 300,
                   int after = 1200) {
    static int count = 0;
    const QString raw = dir.filePath(QStringLiteral("raw%1.wav").arg(++count));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-w"), raw, text});
    if (!espeak.waitForFinished(20000) || espeak.exitStatus() != QProcess::NormalExit ||
        espeak.exitCode() != 0) {
        qWarning() << "espeak-ng failed (run scripts/deps):" << espeak.errorString()
                   << espeak.readAllStandardError();
        return {};
    }
    QString error;
    const auto speech = readWav16kMono(raw, &error);
    if (!speech) {
        qWarning() << "espeak-ng's output could not be read:" << error;
        return {};
    }
    std::vector<int16_t> samples(size_t(before) * 16, 0);
    samples.insert(samples.end(), speech->begin(), speech->end());
    samples.resize(samples.size() + size_t(after) * 16, 0);
    const QString path = dir.filePath(QStringLiteral("phrase%1.wav").arg(count));
    return writeWav16k(path, samples) ? path : QString();
}

/// Two recordings one after the other, with `gap` milliseconds of silence between them.
inline QString joined(const QDir &dir, const QString &first, const QString &second, int gap) {
    QString error;
    auto a = readWav16kMono(first, &error);
    auto b = readWav16kMono(second, &error);
    if (!a || !b)
        return {};
    a->resize(a->size() + size_t(gap) * 16, 0);
    a->insert(a->end(), b->begin(), b->end());
    const QString path = dir.filePath(QStringLiteral("joined%1.wav").arg(qHash(first + second)));
    return writeWav16k(path, *a) ? path : QString();
}

/// The recording with white noise over all of it (its silence too), `snrDb` below the speech's
/// power; the same seed gives the same noise.
inline QString withNoise(const QDir &dir, const QString &file, double snrDb, unsigned seed = 1) {
    QString error;
    auto samples = readWav16kMono(file, &error);
    if (!samples)
        return {};
    WhiteNoise::add(*samples, snrDb, seed);
    const QString path =
        dir.filePath(QStringLiteral("noisy%1-%2-%3.wav").arg(qHash(file)).arg(int(snrDb * 10)).arg(seed));
    return writeWav16k(path, *samples) ? path : QString();
}

/// `ms` milliseconds of white noise at this level (standard deviation, of 32767), or of silence.
inline QString noise(const QDir &dir, int ms, double level, unsigned seed = 1) {
    std::vector<int16_t> samples(size_t(ms) * 16, 0);
    std::mt19937 random(seed);
    std::normal_distribution<double> n(0, level);
    if (level > 0)
        for (int16_t &s : samples)
            s = int16_t(std::clamp(n(random), -32768.0, 32767.0));
    const QString path = dir.filePath(QStringLiteral("noise%1-%2-%3.wav").arg(ms).arg(int(level)).arg(seed));
    return writeWav16k(path, samples) ? path : QString();
}

} // namespace SpokenPhrases
