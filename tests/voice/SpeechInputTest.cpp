/*
 * Tests what the speech decoder is fed: the grammar text and word list built from room and type
 * names, the phones made up for unknown words, the signal-to-noise measure, and the conversion of
 * WAV files or raw PCM to 16 kHz mono. The audio tests synthesise their own sine tones and check
 * the length, peak or pitch that comes out. The last two tests load the real model. There a
 * grammar has to be accepted before an utterance can start, and samples go in between
 * startUtterance and endUtterance.
 */
#include "TestEnv.h"
#include "platform/AudioFeed.h"
#include "voice/recognizer/SpeechGrammar.h"
#include "voice/recognizer/SphinxDecoder.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <random>

namespace {
// Names are given as they are said, in lower case with numbers spelled out. Some share a word (op,
// needed), which everyWordOnce relies on to show that repeats are dropped.
const QStringList demoRooms = {"op one", "op two", "front desk", "lab", "x ray"};
const QStringList demoTypes = {"doctor needed", "hygienist needed", "nitrous needed", "emergency"};

/// A WAV file of a sine tone: `rate`, `channels`, 16-bit or 32-bit float samples.
QByteArray toneWav(int rate, int channels, bool isFloat, double seconds) {
    // The frame count sets the length expected later: 22050 Hz for 0.5 s is 11025 frames, which
    // should come back as 8000 samples at 16 kHz.
    const int frames = int(rate * seconds);
    const int bytesPerSample = isFloat ? 4 : 2;
    QByteArray data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // Every channel gets the same value, so a stereo file mixed down to mono can be held
            // to the same peak as a mono one, about 0.5 * 32767 = 16383.
            const double v = 0.5 * std::sin(2 * M_PI * 440 * f / rate);
            char bytes[4];
            if (isFloat)
                qToLittleEndian<float>(float(v), bytes);
            else
                qToLittleEndian<qint16>(qint16(v * 32767), bytes);
            data.append(bytes, bytesPerSample);
        }
    QByteArray wav("RIFF");
    char b[4];
    // The RIFF size leaves out its own tag and size field: the 44-byte header less 8 is 36, plus
    // the samples. For 0.1 s of 16 kHz mono 16-bit audio that is 36 + 3200 = 3236.
    qToLittleEndian<quint32>(quint32(36 + data.size()), b);
    wav.append(b, 4).append("WAVEfmt ");
    qToLittleEndian<quint32>(16, b);
    wav.append(b, 4);
    // Format tag 3 means IEEE float and 1 means integer PCM. The bit depth written further down
    // has to agree with it, which the 8-bit float case breaks on purpose.
    qToLittleEndian<quint16>(isFloat ? 3 : 1, b);
    wav.append(b, 2);
    qToLittleEndian<quint16>(quint16(channels), b);
    wav.append(b, 2);
    qToLittleEndian<quint32>(quint32(rate), b);
    wav.append(b, 4);
    // Bytes per second, then bytes per frame: 48 kHz stereo float gives 48000 * 2 * 4 = 384000 and
    // 2 * 4 = 8.
    qToLittleEndian<quint32>(quint32(rate * channels * bytesPerSample), b);
    wav.append(b, 4);
    qToLittleEndian<quint16>(quint16(channels * bytesPerSample), b);
    wav.append(b, 2);
    // This field lands at byte 34 of the file and the data tag at byte 36.
    // unreadableWavFilesSayWhy_data patches and cuts at those offsets, so a change to the header
    // layout must be carried over there.
    qToLittleEndian<quint16>(quint16(bytesPerSample * 8), b);
    wav.append(b, 2);
    wav.append("data");
    qToLittleEndian<quint32>(quint32(data.size()), b);
    wav.append(b, 4).append(data);
    return wav;
}
} // namespace

/// The recogniser's inputs: the grammar of page commands, pronunciations for names the dictionary
/// lacks, and audio turned into what the decoder takes.
class SpeechInputTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The file is flushed and closed when f goes out of scope, so a reader given the returned path
    // sees all the bytes. Writing a name again replaces the old content, so data rows can share
    // tone.wav or bad.wav.
    QString write(const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

  private Q_SLOTS:
    void grammarSaysTypeAndRoomInEitherOrderOrNothingAtAll() {
        const QString g = SpeechGrammar::jsgf(demoRooms, demoTypes);
        QVERIFY(g.startsWith("#JSGF V1.0;"));
        // Two optional links let a phrase such as "doctor needed in the lab" through, where two
        // small words stand between type and room. Everyday speech is a separate alternative of
        // the whole command, so it cannot mix with a type or a room.
        QVERIFY2(g.contains("public <command> = ( [<filler>] [<carrier>] ( <type> [<link>] [<link>] <room> | "
                            "<room> [<link>] [<link>] <type> | <type> | <room> ) [please] ) | <outside>;"),
                 qPrintable(g));
        QVERIFY(g.contains("<room> = op one | op two | front desk | lab | x ray;"));
        QVERIFY(g.contains("<type> = doctor needed | hygienist needed | nitrous needed | emergency;"));
        QVERIFY(g.contains("<link> = in | to | at | for | the | into | is | please;"));
        QVERIFY2(g.contains("<carrier> = we need | i need | need | please send | send | can you send"),
                 qPrintable(g));
        // The way out: everyday words, none of the board's.
        QVERIFY2(g.contains("<outside> = ( hello | what | time | thanks |"), qPrintable(g));
        // A word that occurs in a room or type name must leave the everyday list. If "six" stayed
        // there, speech naming "op six" could also be taken as everyday talk.
        const QStringList outside = SpeechGrammar::outsideWords({"op six", "patient room"}, {"good news"});
        for (const char *w : {"six", "patient", "good"})
            QVERIFY2(!outside.contains(w), w);
        QVERIFY(outside.contains("hello"));
    }

    void decoysStandBesideTheRooms() {
        // The third argument holds decoys: rooms the board lacks, listed as rooms so that "op six"
        // need not be forced onto the nearest real name, "op one".
        const QString g = SpeechGrammar::jsgf({"op one"}, {"emergency"}, {"op six", "op nine"});
        QVERIFY2(g.contains("<room> = op one | op six | op nine;"), qPrintable(g));
        QVERIFY2(!g.contains("| six |") && !g.contains("| nine |"), qPrintable(g)); // not a way out too
        // The decoys' words must be in the word list too, since the grammar now uses them.
        QVERIFY(SpeechGrammar::words({"op one"}, {"emergency"}, {"op six"}).contains("six"));
    }

    void grammarOfPartialBoards_data() {
        QTest::addColumn<QStringList>("rooms");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("body");
        // The expected body includes its brackets, so it matches only if the side with no names
        // has vanished entirely, along with the links that would have joined the two.
        QTest::newRow("types only") << QStringList() << demoTypes << "( <type> )";
        QTest::newRow("rooms only") << demoRooms << QStringList() << "( <room> )";
        QTest::newRow("blank names dropped")
            << QStringList{"", "  "} << QStringList{"emergency"} << "( <type> )";
        // An empty body stands for an empty grammar: with no usable room or type there is no
        // command, and the everyday words alone are not worth a grammar.
        QTest::newRow("nothing to say") << QStringList{""} << QStringList() << "";
    }
    void grammarOfPartialBoards() {
        QFETCH(QStringList, rooms);
        QFETCH(QStringList, types);
        QFETCH(QString, body);
        const QString g = SpeechGrammar::jsgf(rooms, types);
        // This case needs its own branch because contains("") is true for any string and would let
        // a non-empty grammar pass.
        if (body.isEmpty())
            QVERIFY(g.isEmpty());
        else
            QVERIFY2(g.contains(body) && !g.contains("<link>"), qPrintable(g));
    }

    void everyWordOnce() {
        // The list joins the names' words with the grammar's own, such as "please" and "um".
        // "needed" occurs in three types and "op" in two rooms, yet each may be listed once.
        const QStringList words = SpeechGrammar::words(demoRooms, demoTypes);
        for (const char *w :
             {"please", "the", "in", "to", "for", "um", "doctor", "needed", "op", "two", "x", "ray"})
            QVERIFY2(words.contains(w), w);
        QCOMPARE(words.count("needed"), 1);
        QCOMPARE(words.count("op"), 1);
    }

    void speechIsToldFromTheRoomsNoise_data() {
        QTest::addColumn<double>("noise"); // the noise's level beside the tone's (0: none)
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Both bounds are 100, so a background of pure zeros has to give exactly that figure
        // instead of an infinite ratio.
        QTest::newRow("silent room") << 0.0 << 100.0 << 100.0;
        // The tone's RMS level is 10000 and the noise's is 0.01 * 10000 = 100, a ratio of 100 or
        // 40 dB. At 0.1 the ratio is 10, or 20 dB. The bands allow 5 dB either way.
        QTest::newRow("quiet room") << 0.01 << 35.0 << 45.0;
        QTest::newRow("noisy room") << 0.1 << 15.0 << 25.0;
        // The stretch with the tone also holds the noise, so its power is about twice that of the
        // noise alone: 3 dB, the middle of this band, and not 0.
        QTest::newRow("as loud as the speech") << 1.0 << 0.0 << 6.0;
    }
    void speechIsToldFromTheRoomsNoise() {
        QFETCH(double, noise);
        QFETCH(double, low);
        QFETCH(double, high);
        // A second of tone (the speech) between half-seconds of the room alone.
        std::mt19937 random(3);
        // The generator's fixed seed makes each run draw the same noise, so the measured figure
        // does not wander between runs.
        std::normal_distribution<double> hiss(0, noise * 10000);
        std::vector<int16_t> audio;
        for (int i = 0; i < 32000; ++i) {
            const double tone = i >= 8000 && i < 24000 ? 10000 * std::sqrt(2.0) * std::sin(i * 0.1) : 0;
            // With noise as loud as the tone, a peak of 14142 plus two deviations of 10000 passes
            // 32767. Clamping keeps such a sum in the range of int16_t before the cast.
            audio.push_back(int16_t(std::clamp(tone + (noise > 0 ? hiss(random) : 0), -32768.0, 32767.0)));
        }
        const double snr = SphinxDecoder::signalToNoise(audio);
        QVERIFY2(snr >= low && snr <= high, qPrintable(QString::number(snr)));
        QCOMPARE(SphinxDecoder::signalToNoise(std::vector<int16_t>(32000, 0)), 0.0);  // nothing said
        QCOMPARE(SphinxDecoder::signalToNoise(std::vector<int16_t>(1000, 500)), 0.0); // too short to tell
    }

    void letterToSound_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("phones");
        // The phones are ARPAbet symbols separated by spaces. Here y between consonants counts as
        // a vowel, IH.
        QTest::newRow("short vowel") << "hyg"
                                     << "HH IH G";
        QTest::newRow("soft c") << "ceph"
                                << "S EH F";
        QTest::newRow("r-coloured vowel, final o") << "perio"
                                                   << "P ER IH OW";
        QTest::newRow("silent final e, long vowel") << "lane"
                                                    << "L EY N";
        QTest::newRow("digraphs") << "shoot"
                                  << "SH UW T";
        QTest::newRow("doubled consonant once") << "pallet"
                                                << "P AE L EH T";
        QTest::newRow("silent k") << "knob"
                                  << "N AA B";
        // With no vowel to build a syllable on, each letter is said by its name: S IY, B IY, S IY,
        // T IY.
        QTest::newRow("no vowels: spelled") << "cbct"
                                            << "S IY B IY S IY T IY";
        // The last letter is still sounded, as EY, where the plain final e of "lane" is silent and
        // lengthens the vowel before it.
        QTest::newRow("accent dropped") << "café"
                                        << "K AE F EY";
        // An empty result means the word cannot be said at all.
        // namesWithNothingToSayAreLeftOutNeverACrash shows what becomes of such names in a
        // grammar.
        QTest::newRow("no Latin letters") << "日本"
                                          << "";
    }
    void letterToSound() {
        QFETCH(QString, word);
        QFETCH(QString, phones);
        QCOMPARE(SpeechGrammar::letterToSound(word), phones);
    }

    void wavFilesOfEveryCommonFormatBecome16kMono_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("isFloat");
        QTest::newRow("22.05 kHz mono, as espeak-ng writes") << 22050 << 1 << false;
        QTest::newRow("48 kHz stereo float") << 48000 << 2 << true;
        QTest::newRow("16 kHz mono") << 16000 << 1 << false;
        QTest::newRow("8 kHz mono: upsampled") << 8000 << 1 << false;
    }
    void wavFilesOfEveryCommonFormatBecome16kMono() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, isFloat);
        QString error;
        const auto samples = readWav16kMono(write("tone.wav", toneWav(rate, channels, isFloat, 0.5)), &error);
        QVERIFY2(samples, qPrintable(error));
        // Half a second is 8000 samples at 16 kHz whatever the input rate. Two samples of slack
        // cover rounding at the ends.
        QVERIFY2(std::abs(int(samples->size()) - 8000) <= 2, qPrintable(QString::number(samples->size())));
        // The tone keeps its loudness (half of full scale) and its pitch (440 rising zero crossings a
        // second: 220 in half a second).
        const int16_t peak = *std::max_element(samples->begin(), samples->end());
        QVERIFY2(peak > 15500 && peak < 16900, qPrintable(QString::number(peak)));
        // Rises from well below zero: the low-pass filter's ripple at the tone's abrupt start and end
        // crosses zero too, but only by a few steps.
        int crossings = 0;
        // A crossing counts only after the signal has dropped below -300, and counting one disarms
        // the flag, so small ripple around zero is not counted again and again.
        bool below = false;
        for (const int16_t v : *samples) {
            if (v < -300)
                below = true;
            else if (below && v >= 0) {
                ++crossings;
                below = false;
            }
        }
        QVERIFY2(std::abs(crossings - 220) <= 2, qPrintable(QString::number(crossings)));
    }

    void whatLiesAbove8kHzDoesNotFoldIntoSpeech_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("lowest"); // of the output's peak, at 10000 in
        QTest::addColumn<double>("highest");
        QTest::newRow("1 kHz, speech: kept") << 1000.0 << 9000.0 << 10500.0;
        QTest::newRow("3.4 kHz, speech: kept") << 3400.0 << 9000.0 << 10500.0;
        // At 16 kHz nothing above 8 kHz can be represented, so 12 kHz would show up at 16 - 12 = 4
        // kHz, and 20 kHz at 20 - 16 = 4 kHz. The limit of 300 from 10000 asks for about 30 dB of
        // damping.
        QTest::newRow("12 kHz: gone, not folded to 4 kHz") << 12000.0 << 0.0 << 300.0;
        QTest::newRow("20 kHz: gone") << 20000.0 << 0.0 << 300.0;
    }
    void whatLiesAbove8kHzDoesNotFoldIntoSpeech() {
        QFETCH(double, hz);
        QFETCH(double, lowest);
        QFETCH(double, highest);
        const media::PcmFormat format{48000, 1, media::PcmFormat::Sample::Int16};
        QByteArray pcm;
        for (int i = 0; i < 48000; ++i) {
            char b[2];
            qToLittleEndian<qint16>(qint16(10000 * std::sin(2 * M_PI * hz * i / 48000.0)), b);
            pcm.append(b, 2);
        }
        PcmConverter converter(format);
        std::vector<int16_t> out;
        // 960 bytes are 480 frames of 2 bytes. One converter takes all the chunks because its
        // filter and position must carry over from one call to the next.
        for (qsizetype at = 0; at < pcm.size(); at += 960) { // 10 ms chunks, as a microphone gives them
            const auto part =
                converter.convert(pcm.constData() + at, std::min<qsizetype>(960, pcm.size() - at));
            out.insert(out.end(), part.begin(), part.end());
        }
        QVERIFY(std::abs(int(out.size()) - 16000) <= 2);
        int peak = 0; // after the filter has filled
        // The first 100 output samples, 6.25 ms, are skipped: the tone starts abruptly, and that
        // edge could leak through the filter and pass for the tone itself.
        for (size_t i = 100; i < out.size(); ++i)
            peak = std::max(peak, std::abs(int(out[i])));
        QVERIFY2(peak >= lowest && peak <= highest, qPrintable(QString::number(peak)));
    }

    void convertingInChunksEqualsConvertingAtOnce() {
        const media::PcmFormat format{44100, 1, media::PcmFormat::Sample::Int16};
        QByteArray pcm;
        for (int i = 0; i < 44100; ++i) {
            char b[2];
            qToLittleEndian<qint16>(qint16(10000 * std::sin(i * 0.05)), b);
            pcm.append(b, 2);
        }
        const std::vector<int16_t> whole = PcmConverter(format).convert(pcm.constData(), pcm.size());
        PcmConverter chunked(format);
        std::vector<int16_t> pieces;
        // 882 bytes are 441 frames, which make 160 samples at 16 kHz. Each output sample spans
        // 2.75625 input frames, so the converter has to keep a fractional position, and an error
        // at the joins would show against the single call.
        for (qsizetype at = 0; at < pcm.size(); at += 882) { // odd-sized 10 ms chunks
            const auto part =
                chunked.convert(pcm.constData() + at, std::min<qsizetype>(882, pcm.size() - at));
            pieces.insert(pieces.end(), part.begin(), part.end());
        }
        QCOMPARE(pieces.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) // the same but for rounding
            QVERIFY2(std::abs(pieces[i] - whole[i]) <= 1, qPrintable(QString::number(i)));
    }

    void unreadableWavFilesSayWhy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("not RIFF") << QByteArray("hello, this is text") << "not a WAV file";
        QByteArray noData = toneWav(16000, 1, false, 0.1);
        // Cutting at byte 36 keeps the whole format chunk and drops everything from the data tag
        // on, so the reader gets past the format before it finds no audio.
        noData.truncate(36);
        QTest::newRow("no data chunk") << noData << "no audio in the WAV file";
        QByteArray eightBitFloat = toneWav(16000, 1, true, 0.1);
        // Only the bit depth changes, the format tag still says float. The reader must refuse the
        // pair and name the depth it found.
        qToLittleEndian<quint16>(8, eightBitFloat.data() + 34);
        QTest::newRow("8-bit float") << eightBitFloat << "unsupported WAV sample format (8 bits)";
    }
    void unreadableWavFilesSayWhy() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString got;
        QVERIFY(!readWav16kMono(write("bad.wav", bytes), &got));
        QCOMPARE(got, error);
        QVERIFY(!readWav16kMono(dir.filePath("missing.wav"), &got));
        QVERIFY(!got.isEmpty());
    }

    void aMissingModelIsReported() {
        QString error;
        QVERIFY(!SphinxDecoder::load(dir.filePath("nowhere"), &error));
        QCOMPARE(error, QStringLiteral("Speech model missing: %1").arg(dir.filePath("nowhere")));
    }

    void theModelTakesTheGrammarAndNamesItLacks() {
        QString error;
        auto decoder = SphinxDecoder::load(SphinxDecoder::modelDir(), &error);
        QVERIFY2(decoder, qPrintable(error)); // the model is part of the product: missing is a failure
        QVERIFY(!decoder->startUtterance());  // nothing to listen for yet
        // These names hold words such as "hyg", "cbct" and "perio", so the grammar is accepted
        // only if pronunciations can be supplied for them.
        QVERIFY2(decoder->setGrammar({"hyg one", "cbct"}, {"perio consult"}, &error), qPrintable(error));
        QVERIFY(decoder->startUtterance());
        // One second of zeros must neither count as speech nor be turned into one of the grammar's
        // phrases.
        const std::vector<int16_t> silence(16000, 0);
        decoder->process(silence.data(), silence.size());
        QVERIFY(!decoder->inSpeech());
        QCOMPARE(decoder->endUtterance(), QString());
        // A refused grammar also drops the one set before. Otherwise the decoder would go on
        // listening for rooms that are no longer on the board.
        QVERIFY(!decoder->setGrammar({}, {}, &error));
        QCOMPARE(error, QStringLiteral("there are no rooms or alert types to listen for"));
        QVERIFY(!decoder->startUtterance()); // not the last board's grammar
    }

    void namesWithNothingToSayAreLeftOutNeverACrash() {
        QString error;
        auto decoder = SphinxDecoder::load(SphinxDecoder::modelDir(), &error);
        QVERIFY2(decoder, qPrintable(error));
        // Cyrillic, Greek, Chinese: no dictionary word, nothing to spell. They are left out; what
        // can be said stays.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("voice paging cannot say .*операционная"));
        QVERIFY2(decoder->setGrammar({"операционная", "ωμέγα", "手术室", "op twelve"}, {"紧急", "emergency"},
                                     &error),
                 qPrintable(error));
        // "op twelve" and "emergency" are enough for a working grammar, so the names left out must
        // not stop the utterance from starting.
        QVERIFY(decoder->startUtterance());
        const std::vector<int16_t> silence(8000, 0);
        decoder->process(silence.data(), silence.size());
        QCOMPARE(decoder->endUtterance(), QString());
        // Nothing sayable at all: refused with its reason, nothing else.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("voice paging cannot say"));
        QVERIFY(!decoder->setGrammar({"手术室"}, {"紧急"}, &error));
        QCOMPARE(error, QStringLiteral("there are no rooms or alert types to listen for"));
    }
};

QTEST_GUILESS_MAIN(SpeechInputTest)
#include "SpeechInputTest.moc"
