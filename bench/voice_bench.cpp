// The offline recogniser behind voice paging, on page commands spoken by espeak-ng (an American and
// a British voice) over the demo practice's rooms and alert types:
//   - real-time factor of decoding, fed in 100 ms chunks as the microphone feed hands them on, with
//     the partial hypothesis read after each chunk as the listen does (target ≤ 0.2);
//   - whether each phrase ends on the room and alert type it names, is refused (a field it names left
//     empty: the user taps instead), or names a wrong room or type; the last must never happen;
//   - grammar build time for a 40-room, 12-type board (target < 100 ms);
//   - end of speech to matched card: the end of the utterance, names back in board spelling and the
//     match (target ≤ 300 ms).
// Four voices (American and British, two of each) say 38 phrases: every word order, carrier word and
// room form staff use, and speech the dialog must refuse (rooms the board lacks, everyday talk).
// Needs espeak-ng on the PATH and the PocketSphinx en-US model ($MENDORA_SPEECH_MODEL to point
// elsewhere).
#include "platform/AudioFeed.h"
#include "platform/SphinxDecoder.h"
#include "voice/VoiceMatch.h"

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
    // Refused: rooms the board lacks (the type alone may stand), everyday speech.
    {"doctor needed in op thirteen", nullptr, "Doctor Needed"},
    {"doctor needed in op six", nullptr, "Doctor Needed"},
    {"emergency in op nine", nullptr, "Emergency"},
    {"hello how are you", nullptr, nullptr},
    {"good morning", nullptr, nullptr},
    {"thank you very much", nullptr, nullptr},
    {"what time is lunch today", nullptr, nullptr},
};

const char *const kVoices[] = {"en-us", "en-us+f3", "en-gb", "en-gb+m3"};

struct Board {
    QList<Room> rooms;
    QList<ButtonType> types;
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
        ButtonType t;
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
    struct Clip {
        QString voice;
        const Phrase *phrase;
        std::vector<int16_t> samples;
    };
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
    std::vector<Result> results;
    for (const Clip &clip : clips) {
        Result r;
        r.voice = clip.voice;
        r.phrase = clip.phrase;
        r.audioSeconds = double(clip.samples.size()) / SphinxDecoder::kSampleRate;

        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        if (!decoder->startUtterance()) {
            std::fprintf(stderr, "the decoder would not start an utterance\n");
            return 1;
        }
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
        results.push_back(r);
    }

    // 1. Real-time factor and accuracy.
    std::printf("== 1. Recognition over %zu phrases x %zu voices (demo board, grammar built in %.1f ms)\n",
                std::size(kPhrases), std::size(kVoices), demoGrammarMs);
    std::printf("%-6s %-35s %-10s %-16s %6s %6s %7s  %-6s %s\n", "voice", "said", "want room", "want type",
                "audio", "RTF", "end→ms", "match", "heard");
    double audio = 0, wall = 0, cpu = 0, worstWall = 0, worstCpu = 0;
    const Result *worst = nullptr;
    int right = 0, refused = 0, wrong = 0, wrongWithSend = 0;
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
        right += r.verdict == Verdict::Right;
        refused += r.verdict == Verdict::Refused;
        wrong += r.verdict == Verdict::Wrong;
        wrongWithSend += r.verdict == Verdict::Wrong && !r.room.isEmpty() && !r.type.isEmpty();
        endToMatch.push_back(r.endToMatchMs);
        std::printf("%-6s %-35s %-10s %-16s %5.2fs %6.3f %7.2f  %-6s \"%s\"\n", qPrintable(r.voice),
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

    std::printf("\nOutcome over %zu phrases: %d right, %d refused, %d wrong (%d of them with Send offered)"
                "   target: 0 wrong  %s;  right >= 90%%: %.1f%%  %s\n",
                results.size(), right, refused, wrong, wrongWithSend, wrong == 0 ? "PASS" : "FAIL",
                100.0 * right / double(results.size()),
                right * 10 >= int(results.size()) * 9 ? "PASS" : "FAIL");
    for (const Result &r : results)
        if (r.verdict != Verdict::Right)
            std::printf("  %-7s %-8s \"%s\": heard \"%s\" → room %s, type %s (want %s, %s)\n",
                        verdictText(r.verdict), qPrintable(r.voice), r.phrase->text, qPrintable(r.heard),
                        r.room.isEmpty() ? "-" : qPrintable(r.room),
                        r.type.isEmpty() ? "-" : qPrintable(r.type), r.phrase->room ? r.phrase->room : "-",
                        r.phrase->type ? r.phrase->type : "-");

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
