// The offline recogniser behind voice paging, on page commands spoken by espeak-ng (an American and
// a British voice) over the demo practice's rooms and alert types:
//   - real-time factor of decoding, fed in 100 ms chunks as the microphone feed hands them on, with
//     the partial hypothesis read after each chunk as the listen does (target ≤ 0.2);
//   - whether each phrase ends on the room and alert type it names, is refused (a field it names left
//     empty: the user taps instead), or names a wrong room or type; the last must never happen; on
//     clean speech and again with white noise 10 dB below it;
//   - grammar build time for a 40-room, 12-type board (target < 100 ms);
//   - end of speech to matched card: the end of the utterance (the noise check and the whole
//     utterance's pass), names back in board spelling and the match (target ≤ 300 ms).
// Four voices (American and British, two of each) say 66 phrases: every word order, carrier word and
// room form staff use, and speech the dialog must refuse (rooms the board lacks, everyday talk).
// Needs espeak-ng on the PATH and the PocketSphinx en-US model ($MENDORA_SPEECH_MODEL to point
// elsewhere).
#include "WhiteNoise.h"
#include "platform/AudioFeed.h"
#include "voice/VoiceMatch.h"
#include "voice/recognizer/SphinxDecoder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = SphinxDecoder::kSampleRate / 10; // 100 ms
constexpr std::size_t kTailSilence = SphinxDecoder::kSampleRate / 2;
constexpr double kRtfTarget = 0.2;
constexpr double kGrammarTargetMs = 100;
constexpr double kMatchTargetMs = 300;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processCpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double maxOf(const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
}

enum class Verdict { Right, Refused, Wrong };

const char *verdictText(Verdict v) {
    return v == Verdict::Right ? "ok" : v == Verdict::Refused ? "refused" : "WRONG";
}

struct Phrase {
    const char *text;
    const char *room; // expected board name, nullptr for none
    const char *type;
    bool outside = false; // names a room the board lacks, or no command at all: must be refused
};

// Full commands, with and without "please" and a link word, and the shortened forms staff use.
const Phrase kPhrases[] = {
    {"doctor needed in op two", "Op 2", "Doctor Needed"},
    {"please nitrous needed for op five", "Op 5", "Nitrous Needed"},
    {"emergency in the lab", "Lab", "Emergency"},
    {"checkout front desk please", "Front Desk", "Checkout"},
    {"assistant needed", nullptr, "Assistant Needed"},
    {"x ray", "X-Ray", nullptr},
    {"hygienist needed in op one", "Op 1", "Hygienist Needed"},
    {"doctor needed op three", "Op 3", "Doctor Needed"},
    {"please assistant needed in op four", "Op 4", "Assistant Needed"},
    {"emergency op one", "Op 1", "Emergency"},
    {"nitrous needed in op three please", "Op 3", "Nitrous Needed"},
    {"checkout in op five", "Op 5", "Checkout"},
    {"doctor in op four", "Op 4", "Doctor Needed"},
    {"hygienist needed x ray", "X-Ray", "Hygienist Needed"},
    {"please doctor needed in the lab", "Lab", "Doctor Needed"},
    {"emergency", nullptr, "Emergency"},
    {"front desk", "Front Desk", nullptr},
    {"assistant needed to front desk", "Front Desk", "Assistant Needed"},
    {"nitrous needed op two", "Op 2", "Nitrous Needed"},
    {"checkout please", nullptr, "Checkout"},
    {"hygienist in op five", "Op 5", "Hygienist Needed"},
    {"emergency in x ray", "X-Ray", "Emergency"},
    {"doctor needed", nullptr, "Doctor Needed"},
    {"please checkout op two", "Op 2", "Checkout"},
    // The room first, carrier words, other room words.
    {"op three doctor needed", "Op 3", "Doctor Needed"},
    {"front desk emergency", "Front Desk", "Emergency"},
    {"we need the hygienist in op two", "Op 2", "Hygienist Needed"},
    {"can you send the assistant to op one", "Op 1", "Assistant Needed"},
    {"doctor needed in operatory four", "Op 4", "Doctor Needed"},
    {"emergency in room three", "Op 3", "Emergency"},
    {"please send the doctor to chair two", "Op 2", "Doctor Needed"},
    {"doctor needed for x ray", "X-Ray", "Doctor Needed"},
    {"hygienist needed in the lab", "Lab", "Hygienist Needed"},
    {"assistant needed op two", "Op 2", "Assistant Needed"},
    {"nitrous needed in op one", "Op 1", "Nitrous Needed"},
    {"emergency front desk", "Front Desk", "Emergency"},
    {"checkout op three", "Op 3", "Checkout"},
    {"please send the hygienist to op four", "Op 4", "Hygienist Needed"},
    {"we need the doctor in op five", "Op 5", "Doctor Needed"},
    {"can we get the assistant in the lab", "Lab", "Assistant Needed"},
    {"i need nitrous in op two", "Op 2", "Nitrous Needed"},
    {"op one emergency please", "Op 1", "Emergency"},
    {"x ray hygienist needed", "X-Ray", "Hygienist Needed"},
    {"lab doctor needed", "Lab", "Doctor Needed"},
    {"doctor needed in operatory one", "Op 1", "Doctor Needed"},
    {"nitrous needed in chair three", "Op 3", "Nitrous Needed"},
    {"emergency in room two", "Op 2", "Emergency"},
    {"hygienist needed in operatory five", "Op 5", "Hygienist Needed"},
    {"um doctor needed in op one", "Op 1", "Doctor Needed"},
    {"okay emergency in op four", "Op 4", "Emergency"},
    {"assistant to x ray", "X-Ray", "Assistant Needed"},
    // Refused: rooms the board lacks (the type alone may stand), everyday speech.
    {"doctor needed in op thirteen", nullptr, "Doctor Needed", true},
    {"doctor needed in op six", nullptr, "Doctor Needed", true},
    {"emergency in op nine", nullptr, "Emergency", true},
    {"hello how are you", nullptr, nullptr, true},
    {"good morning", nullptr, nullptr, true},
    {"thank you very much", nullptr, nullptr, true},
    {"what time is lunch today", nullptr, nullptr, true},
    {"hygienist needed in op twelve", nullptr, "Hygienist Needed", true},
    {"emergency in op seven", nullptr, "Emergency", true},
    {"doctor needed in room twenty", nullptr, "Doctor Needed", true},
    {"can you call the patient", nullptr, nullptr, true},
    {"where is the coffee", nullptr, nullptr, true},
    {"see you later", nullptr, nullptr, true},
    {"the computer is not working", nullptr, nullptr, true},
    {"is the schedule ready", nullptr, nullptr, true},
};

const char *const kVoices[] = {"en-us", "en-us+f3", "en-gb", "en-gb+m3"};

struct Board {
    QList<Room> rooms;
    QList<AlertType> types;
    VoiceMatch::Vocabulary vocabulary; // as the dialog makes it
};

Board makeBoard(const QStringList &roomNames, const QStringList &typeLabels) {
    Board b;
    qint64 id = 1;
    for (const QString &name : roomNames) {
        Room r;
        r.id = id++;
        r.name = name;
        r.color = QStringLiteral("#1565C0");
        b.rooms << r;
    }
    for (const QString &label : typeLabels) {
        AlertType t;
        t.id = id++;
        t.label = label;
        t.color = QColor(QStringLiteral("#C62828"));
        b.types << t;
    }
    b.vocabulary = VoiceMatch::vocabulary(b.rooms, b.types);
    return b;
}

Board demoBoard() {
    return makeBoard({QStringLiteral("Op 1"), QStringLiteral("Op 2"), QStringLiteral("Op 3"),
                      QStringLiteral("Op 4"), QStringLiteral("Op 5"), QStringLiteral("Front Desk"),
                      QStringLiteral("Lab"), QStringLiteral("X-Ray")},
                     {QStringLiteral("Doctor Needed"), QStringLiteral("Hygienist Needed"),
                      QStringLiteral("Assistant Needed"), QStringLiteral("Nitrous Needed"),
                      QStringLiteral("Emergency"), QStringLiteral("Checkout")});
}

/// A large practice's board; the variant changes one room and one type so each switch rebuilds.
Board bigBoard(bool variant) {
    QStringList rooms;
    for (int i = 1; i <= 30; ++i)
        rooms << QStringLiteral("Op %1").arg(variant && i == 30 ? 31 : i);
    for (int i = 1; i <= 6; ++i)
        rooms << QStringLiteral("Hygiene %1").arg(i);
    rooms << QStringLiteral("Front Desk") << QStringLiteral("Lab") << QStringLiteral("X-Ray")
          << QStringLiteral("Sterilization");
    const QStringList types = {QStringLiteral("Doctor Needed"),
                               QStringLiteral("Hygienist Needed"),
                               QStringLiteral("Assistant Needed"),
                               QStringLiteral("Nitrous Needed"),
                               QStringLiteral("Emergency"),
                               QStringLiteral("Checkout"),
                               QStringLiteral("Perio Consult"),
                               QStringLiteral("Ceph Needed"),
                               variant ? QStringLiteral("CBCT Needed") : QStringLiteral("Pano Needed"),
                               QStringLiteral("Endo Consult"),
                               QStringLiteral("Patient Ready"),
                               QStringLiteral("Room Turnover")};
    return makeBoard(rooms, types);
}

struct Result {
    QString voice;
    const Phrase *phrase = nullptr;
    double audioSeconds = 0; // what was fed, the tail silence included
    double wallSeconds = 0;  // start of the utterance to the last chunk taken in
    double cpuSeconds = 0;
    double endToMatchMs = 0;
    QString heard;
    QString room, type; // matched, empty for none
    Verdict verdict = Verdict::Right;
};

struct Clip {
    QString voice;
    const Phrase *phrase;
    std::vector<int16_t> samples;
};

/// Right, refused and wrong, for the phrases the board has and for those it must refuse; a wrong
/// match with both a room and a type would offer "Send Page".
void summarise(const char *what, const std::vector<Result> &results) {
    struct Tally {
        int all = 0, right = 0, refused = 0, wrong = 0, wrongWithSend = 0;
    } in, out;
    for (const Result &r : results) {
        Tally &t = r.phrase->outside ? out : in;
        ++t.all;
        t.right += r.verdict == Verdict::Right;
        t.refused += r.verdict == Verdict::Refused;
        t.wrong += r.verdict == Verdict::Wrong;
        t.wrongWithSend += r.verdict == Verdict::Wrong && !r.room.isEmpty() && !r.type.isEmpty();
    }
    std::printf("\nOutcome, %s:\n", what);
    std::printf("  board's commands  %3d clips: %3d right (%.1f%%, target >= 90%% %s), %3d refused, %d wrong "
                "(%d with Send)\n",
                in.all, in.right, 100.0 * in.right / std::max(in.all, 1),
                in.right * 10 >= in.all * 9 ? "PASS" : "FAIL", in.refused, in.wrong, in.wrongWithSend);
    std::printf("  must be refused  %3d clips: %3d refused as they should be, %d wrong (%d with Send)\n",
                out.all, out.right + out.refused, out.wrong, out.wrongWithSend);
    std::printf("  wrong matches: %d, with Send offered: %d   target 0  %s\n", in.wrong + out.wrong,
                in.wrongWithSend + out.wrongWithSend, in.wrong + out.wrong == 0 ? "PASS" : "FAIL");
    for (const Result &r : results)
        if (r.verdict != Verdict::Right && !(r.phrase->outside && r.verdict == Verdict::Refused))
            std::printf("    %-7s %-8s \"%s\": heard \"%s\" → room %s, type %s (want %s, %s)\n",
                        verdictText(r.verdict), qPrintable(r.voice), r.phrase->text, qPrintable(r.heard),
                        r.room.isEmpty() ? "-" : qPrintable(r.room),
                        r.type.isEmpty() ? "-" : qPrintable(r.type), r.phrase->room ? r.phrase->room : "-",
                        r.phrase->type ? r.phrase->type : "-");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    // The phrases, spoken.
    std::vector<Clip> clips;
    const auto synthStart = Clock::now();
    for (const char *voice : kVoices) {
        int n = 0;
        for (const Phrase &p : kPhrases) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.wav").arg(QLatin1String(voice)).arg(n++));
            QProcess espeak;
            espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QLatin1String(voice),
                                                       QStringLiteral("-w"), path, QLatin1String(p.text)});
            if (!espeak.waitForFinished(30000) || espeak.exitStatus() != QProcess::NormalExit ||
                espeak.exitCode() != 0) {
                std::fprintf(stderr, "espeak-ng failed on \"%s\" (%s): %s\n", p.text, voice,
                             qPrintable(espeak.errorString()));
                return 1;
            }
            QString error;
            auto samples = readWav16kMono(path, &error);
            if (!samples) {
                std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(error));
                return 1;
            }
            samples->resize(samples->size() + kTailSilence, 0);
            clips.push_back({QLatin1String(voice), &p, std::move(*samples)});
        }
    }
    std::printf("Synthesised %zu clips with espeak-ng in %.0f ms (not measured below)\n\n", clips.size(),
                msSince(synthStart));

    // The model.
    const QString modelDir = SphinxDecoder::modelDir();
    QString error;
    const auto loadStart = Clock::now();
    std::unique_ptr<SphinxDecoder> decoder = SphinxDecoder::load(modelDir, &error);
    const double loadMs = msSince(loadStart);
    if (!decoder) {
        std::fprintf(stderr, "cannot load the speech model: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Model load (%s): %.0f ms\n\n", qPrintable(modelDir), loadMs);

    const Board demo = demoBoard();
    const auto demoGrammarStart = Clock::now();
    if (!decoder->setGrammar(demo.vocabulary.roomPhrases(), demo.vocabulary.typePhrases(), &error,
                             demo.vocabulary.decoys)) {
        std::fprintf(stderr, "demo grammar refused: %s\n", qPrintable(error));
        return 1;
    }
    const double demoGrammarMs = msSince(demoGrammarStart);

    // Decoding and matching, phrase by phrase.
    bool decoderStarted = true;
    const auto decode = [&](const Clip &clip) {
        Result r;
        r.voice = clip.voice;
        r.phrase = clip.phrase;
        r.audioSeconds = double(clip.samples.size()) / SphinxDecoder::kSampleRate;

        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        decoderStarted = decoderStarted && decoder->startUtterance();
        for (std::size_t at = 0; at < clip.samples.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, clip.samples.size() - at);
            decoder->process(clip.samples.data() + at, n);
            // What the listen does with every chunk: the silence count and the partial words.
            [[maybe_unused]] const bool speaking = decoder->inSpeech();
            [[maybe_unused]] const QString partial = decoder->hypothesis();
        }
        const auto endOfSpeech = Clock::now();
        const double cpu1 = processCpuSeconds();

        const QString words = decoder->endUtterance();
        [[maybe_unused]] const QString transcript =
            VoiceMatch::toBoardSpelling(words, demo.vocabulary, demo.rooms, demo.types);
        const VoiceMatch::Match match =
            VoiceMatch::matchSpoken(words, demo.vocabulary, demo.rooms, demo.types);
        r.endToMatchMs = msSince(endOfSpeech);

        r.wallSeconds = std::chrono::duration<double>(endOfSpeech - wall0).count();
        r.cpuSeconds = cpu1 - cpu0;
        r.heard = words;
        r.room = match.room ? match.room->name : QString();
        r.type = match.type ? match.type->label : QString();
        const QString wantRoom = clip.phrase->room ? QString::fromLatin1(clip.phrase->room) : QString();
        const QString wantType = clip.phrase->type ? QString::fromLatin1(clip.phrase->type) : QString();
        if ((!r.room.isEmpty() && r.room != wantRoom) || (!r.type.isEmpty() && r.type != wantType))
            r.verdict = Verdict::Wrong; // a room or type the phrase did not name: the user may send it
        else if (r.room != wantRoom || r.type != wantType)
            r.verdict = Verdict::Refused;
        return r;
    };
    std::vector<Result> results;
    for (const Clip &clip : clips)
        results.push_back(decode(clip));
    if (!decoderStarted) {
        std::fprintf(stderr, "the decoder would not start an utterance\n");
        return 1;
    }

    // 1. Real-time factor and accuracy.
    std::printf("== 1. Recognition over %zu phrases x %zu voices (demo board, grammar built in %.1f ms)\n",
                std::size(kPhrases), std::size(kVoices), demoGrammarMs);
    std::printf("%-8s %-40s %-10s %-16s %6s %6s %7s  %-7s %s\n", "voice", "said", "want room", "want type",
                "audio", "RTF", "end→ms", "match", "heard");
    double audio = 0, wall = 0, cpu = 0, worstWall = 0, worstCpu = 0;
    const Result *worst = nullptr;
    std::vector<double> endToMatch;
    for (const Result &r : results) {
        const double rtf = r.wallSeconds / r.audioSeconds;
        const double cpuRtf = r.cpuSeconds / r.audioSeconds;
        audio += r.audioSeconds;
        wall += r.wallSeconds;
        cpu += r.cpuSeconds;
        if (rtf > worstWall) {
            worstWall = rtf;
            worst = &r;
        }
        worstCpu = std::max(worstCpu, cpuRtf);
        endToMatch.push_back(r.endToMatchMs);
        std::printf("%-8s %-40s %-10s %-16s %5.2fs %6.3f %7.2f  %-7s \"%s\"\n", qPrintable(r.voice),
                    r.phrase->text, r.phrase->room ? r.phrase->room : "-",
                    r.phrase->type ? r.phrase->type : "-", r.audioSeconds, rtf, r.endToMatchMs,
                    verdictText(r.verdict), qPrintable(r.heard));
    }
    std::printf(
        "\nReal-time factor (decode time / audio fed, %.1f s of audio incl. %.1f s silence per clip):\n",
        audio, double(kTailSilence) / SphinxDecoder::kSampleRate);
    std::printf("  total   wall %.3f   CPU %.3f   target <= %.1f  %s\n", wall / audio, cpu / audio,
                kRtfTarget, wall / audio <= kRtfTarget ? "PASS" : "FAIL");
    std::printf("  worst   wall %.3f   CPU %.3f   target <= %.1f  %s   (wall worst: %s \"%s\")\n", worstWall,
                worstCpu, kRtfTarget, worstWall <= kRtfTarget ? "PASS" : "FAIL", qPrintable(worst->voice),
                worst->phrase->text);
    summarise("clean speech", results);

    // 1b. The same phrases with white noise 10 dB below the speech.
    std::vector<Clip> noisyClips;
    for (const Clip &clip : clips) {
        noisyClips.push_back(clip);
        WhiteNoise::add(noisyClips.back().samples, 10.0, unsigned(noisyClips.size()));
    }
    std::vector<Result> noisy;
    for (const Clip &clip : noisyClips)
        noisy.push_back(decode(clip));
    std::printf("\n== 1b. The same %zu clips with white noise at 10 dB SNR\n", noisy.size());
    for (const auto *set : {&clips, &noisyClips}) {
        std::vector<double> snr;
        for (const Clip &c : *set)
            snr.push_back(SphinxDecoder::signalToNoise(c.samples));
        std::printf("  measured signal to noise, %s: min %.1f dB, median %.1f dB, max %.1f dB (refused below "
                    "%.0f dB)\n",
                    set == &clips ? "clean" : "10 dB", *std::min_element(snr.begin(), snr.end()), median(snr),
                    maxOf(snr), SphinxDecoder::kMinSignalToNoise);
    }
    summarise("10 dB SNR", noisy);

    // 2. Grammar build for a large board.
    {
        std::unique_ptr<SphinxDecoder> fresh = SphinxDecoder::load(modelDir, &error);
        if (!fresh) {
            std::fprintf(stderr, "cannot load the speech model again: %s\n", qPrintable(error));
            return 1;
        }
        const Board boards[] = {bigBoard(false), bigBoard(true)};
        // The first build on a fresh decoder also adds pronunciations for the words the dictionary
        // lacks (perio, ceph, pano, cbct); later builds find them there.
        std::vector<double> cold;
        for (const Board &b : boards) {
            const auto start = Clock::now();
            if (!fresh->setGrammar(b.vocabulary.roomPhrases(), b.vocabulary.typePhrases(), &error,
                                   b.vocabulary.decoys)) {
                std::fprintf(stderr, "large grammar refused: %s\n", qPrintable(error));
                return 1;
            }
            cold.push_back(msSince(start));
        }
        std::vector<double> warm;
        for (int i = 0; i < 20; ++i) {
            const Board &b = boards[i % 2];
            const auto start = Clock::now();
            if (!fresh->setGrammar(b.vocabulary.roomPhrases(), b.vocabulary.typePhrases(), &error,
                                   b.vocabulary.decoys)) {
                std::fprintf(stderr, "large grammar refused: %s\n", qPrintable(error));
                return 1;
            }
            warm.push_back(msSince(start));
        }
        std::printf("\n== 2. Grammar build, %lld rooms x %lld types (two variants, alternating)\n",
                    qint64(boards[0].rooms.size()), qint64(boards[0].types.size()));
        std::printf("  first builds, adding new words   %.1f ms / %.1f ms   target < %.0f ms  %s\n", cold[0],
                    cold[1], kGrammarTargetMs, maxOf(cold) < kGrammarTargetMs ? "PASS" : "FAIL");
        std::printf("  rebuilds (20)    median %.1f ms   max %.1f ms   target < %.0f ms  %s\n", median(warm),
                    maxOf(warm), kGrammarTargetMs, median(warm) < kGrammarTargetMs ? "PASS" : "FAIL");
    }

    // 3. End of speech to matched card.
    std::printf("\n== 3. End of speech to matched card (endUtterance + toBoardSpelling + matchSpoken), "
                "%zu phrases\n",
                endToMatch.size());
    std::printf("  median %.2f ms   max %.2f ms   target <= %.0f ms  %s\n", median(endToMatch),
                maxOf(endToMatch), kMatchTargetMs, maxOf(endToMatch) <= kMatchTargetMs ? "PASS" : "FAIL");
    return 0;
}
