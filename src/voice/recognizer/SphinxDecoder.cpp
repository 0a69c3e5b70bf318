/*
 * Runs PocketSphinx through functions looked up at run time and turns blocks of samples into words
 * of the page grammar. load() finds the model and builds the decoder, setGrammar() teaches it
 * missing words and then installs the grammar, and after that each listen goes through
 * startUtterance(), process() and endUtterance(). The audio is decoded live for partial words and
 * kept, so that endUtterance() can judge its noise and decode it once more as a whole.
 * m_hasGrammar and m_inUtterance guard the order of these calls.
 */
#include "voice/recognizer/SphinxDecoder.h"

#include "platform/LazyLibrary.h"
#include "voice/recognizer/SpeechGrammar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>

#ifndef MENDORA_SYSTEM_SPEECH_MODEL
#define MENDORA_SYSTEM_SPEECH_MODEL "/usr/share/pocketsphinx/model/en-us"
#endif

namespace {
// The name under which setGrammar() stores the grammar and then selects it; both calls must use
// the same one.
const char *const kSearch = "page";

/// PocketSphinx, with its mathematics libraries, is opened when a dashboard first listens, not when the
/// client starts.
struct Sphinx {
    // decltype only reads the signature from the library's header and does not use the function,
    // so these members add no link-time need for the library.
    decltype(&ps_args) args = nullptr;
    decltype(&cmd_ln_init) configInit = nullptr;
    decltype(&cmd_ln_free_r) configFree = nullptr;
    decltype(&ps_init) init = nullptr;
    decltype(&ps_free) free = nullptr;
    decltype(&ps_lookup_word) lookupWord = nullptr;
    // Strings handed out by lookupWord come from the library's allocator and must go back through
    // this.
    decltype(&ckd_free) freeWord = nullptr;
    decltype(&ps_add_word) addWord = nullptr;
    decltype(&ps_set_jsgf_string) setJsgf = nullptr;
    decltype(&ps_set_search) setSearch = nullptr;
    decltype(&ps_start_utt) startUtt = nullptr;
    decltype(&ps_process_raw) processRaw = nullptr;
    decltype(&ps_get_in_speech) inSpeech = nullptr;
    decltype(&ps_get_hyp) hypothesis = nullptr;
    decltype(&ps_end_utt) endUtt = nullptr;
    QString error; // empty when every function was found
};

// Looked up once, on the first call, and kept for the life of the process. A failure is kept too,
// so a library missing then is not looked for again.
const Sphinx &sphinx() {
    static const Sphinx api = [] {
        // The settings and memory functions live in SphinxBase: Windows looks a function up in the
        // named library alone.
        LazyLibrary base(QStringLiteral(MENDORA_SPHINXBASE_LIBRARY));
        LazyLibrary pocketSphinx(QStringLiteral(MENDORA_POCKETSPHINX_LIBRARY));
        Sphinx s;
        base.resolve(s.configInit, "cmd_ln_init");
        base.resolve(s.configFree, "cmd_ln_free_r");
        base.resolve(s.freeWord, "ckd_free");
        pocketSphinx.resolve(s.args, "ps_args");
        pocketSphinx.resolve(s.init, "ps_init");
        pocketSphinx.resolve(s.free, "ps_free");
        pocketSphinx.resolve(s.lookupWord, "ps_lookup_word");
        pocketSphinx.resolve(s.addWord, "ps_add_word");
        pocketSphinx.resolve(s.setJsgf, "ps_set_jsgf_string");
        pocketSphinx.resolve(s.setSearch, "ps_set_search");
        pocketSphinx.resolve(s.startUtt, "ps_start_utt");
        pocketSphinx.resolve(s.processRaw, "ps_process_raw");
        pocketSphinx.resolve(s.inSpeech, "ps_get_in_speech");
        pocketSphinx.resolve(s.hypothesis, "ps_get_hyp");
        pocketSphinx.resolve(s.endUtt, "ps_end_utt");
        s.error = !base.error().isEmpty() ? base.error() : pocketSphinx.error();
        return s;
    }();
    return api;
}
} // namespace

// Either pointer may be null when load() gave up halfway. The decoder goes before the settings it
// was built from.
SphinxDecoder::~SphinxDecoder() {
    if (m_ps)
        sphinx().free(m_ps);
    if (m_config)
        sphinx().configFree(m_config);
}

// The environment variable wins and is taken as it is; a wrong path shows up only in load(). The
// folder beside the program counts only if it holds "en-us".
QString SphinxDecoder::modelDir() {
    if (const QString env = qEnvironmentVariable("MENDORA_SPEECH_MODEL"); !env.isEmpty())
        return env;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/speech-model");
    if (QFileInfo::exists(beside + QStringLiteral("/en-us")))
        return beside;
    return QStringLiteral(MENDORA_SYSTEM_SPEECH_MODEL);
}

// Each failure sets the error and returns null, so the error pointer must be valid. From the point
// where the object exists, its destructor releases whatever had been made.
std::unique_ptr<SphinxDecoder> SphinxDecoder::load(const QString &dir, QString *error) {
    const QByteArray hmm = QDir(dir).filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray dict = QDir(dir).filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    // The paths are tested after the trip through the local encoding, because the library gets
    // those bytes: a path the encoding cannot hold is reported here as missing. The files are
    // checked before the library is opened, so a missing model does not load it.
    if (!QFileInfo::exists(QString::fromLocal8Bit(hmm)) || !QFileInfo::exists(QString::fromLocal8Bit(dict))) {
        *error = QStringLiteral("Speech model missing: %1").arg(dir);
        return nullptr;
    }
    const Sphinx &api = sphinx();
    if (!api.error.isEmpty()) {
        *error = QStringLiteral("Speech engine missing: %1").arg(api.error);
        return nullptr;
    }
    std::unique_ptr<SphinxDecoder> d(new SphinxDecoder);
    // The decoder's own log is chatty and goes nowhere; failures come back as return values.
#ifdef Q_OS_WIN
    const char *nowhere = "NUL";
#else
    const char *nowhere = "/dev/null";
#endif
    // Names and values come in pairs and the closing null ends the list; an option added here must
    // go before it.
    d->m_config = api.configInit(nullptr, api.args(), TRUE, "-hmm", hmm.constData(), "-dict",
                                 dict.constData(), "-logfn", nowhere, nullptr);
    if (!d->m_config) {
        *error = QStringLiteral("the speech model's settings were refused");
        return nullptr;
    }
    d->m_ps = api.init(d->m_config);
    if (!d->m_ps) {
        *error = QStringLiteral("the speech model in %1 could not be loaded").arg(dir);
        return nullptr;
    }
    return d;
}

// Counts upwards until a lookup fails: for a word with two entries it tries "word", "word(2)" and
// "word(3)" and returns two. The size plus one is therefore the next free number, which
// setGrammar() uses. An unknown word gives an empty list.
QList<QByteArray> SphinxDecoder::pronunciations(const QByteArray &word) const {
    // The word's pronunciations in the dictionary: "word", then "word(2)", "word(3)"…
    QList<QByteArray> known;
    for (QByteArray alt = word; char *phones = sphinx().lookupWord(m_ps, alt.constData());
         alt = word + '(' + QByteArray::number(known.size() + 1) + ')') {
        known << QByteArray(phones);
        sphinx().freeWord(phones);
    }
    return known;
}

// The order matters: an utterance under way is ended, unsayable phrases are dropped, the missing
// words are added, and only then is the grammar set, since every word in it must have a
// pronunciation by then. Any failure returns false with the error set and leaves no grammar in
// force.
bool SphinxDecoder::setGrammar(const QStringList &roomPhrases, const QStringList &typePhrases, QString *error,
                               const QStringList &decoyPhrases) {
    if (m_inUtterance)
        endUtterance();
    m_hasGrammar = false; // a refused grammar leaves nothing to listen for, not the last board's
    // A phrase with a word that can be neither looked up nor spelled out (a name in another script)
    // is left out: that room or type is then chosen by touch. A pronunciation the decoder cannot
    // take would end the program.
    const auto sayable = [this](const QString &phrase) {
        for (const QString &w : phrase.split(u' ', Qt::SkipEmptyParts))
            if (pronunciations(w.toUtf8()).isEmpty() && SpeechGrammar::letterToSound(w).isEmpty())
                return false;
        // A blank phrase passes as well; the grammar's own cleaning leaves it out.
        return true;
    };
    QStringList rooms, types, decoys, unsaid;
    for (const QString &p : roomPhrases)
        (sayable(p) ? rooms : unsaid) << p;
    // Unsayable decoys go without a message, since they are no rooms of the board that someone
    // could want to choose.
    for (const QString &p : decoyPhrases)
        if (sayable(p))
            decoys << p;
    for (const QString &p : typePhrases)
        (sayable(p) ? types : unsaid) << p;
    if (!unsaid.isEmpty())
        qInfo().noquote() << "Mendora: voice paging cannot say" << unsaid.join(QStringLiteral(", "))
                          << "- chosen by touch only";
    // The grammar and the word list below must be made from the same three lists, or the grammar
    // could hold a word the decoder was never taught.
    const QString grammar = SpeechGrammar::jsgf(rooms, types, decoys);
    if (grammar.isEmpty()) {
        *error = QStringLiteral("there are no rooms or alert types to listen for");
        return false;
    }
    // New words need no search update of their own: the grammar's search is built after them.
    const auto add = [this, error](const QByteArray &w, const QString &phones) {
        if (!phones.isEmpty() &&
            sphinx().addWord(m_ps, w.constData(), phones.toLatin1().constData(), FALSE) >= 0)
            return true;
        *error = QStringLiteral("no pronunciation for \"%1\"").arg(QString::fromUtf8(w));
        return false;
    };
    for (const QString &word : SpeechGrammar::words(rooms, types, decoys)) {
        const QByteArray w = word.toUtf8();
        // Words added for an earlier grammar stay in the decoder and are found here, so a new
        // board does not add them twice.
        QList<QByteArray> known = pronunciations(w);
        if (known.isEmpty()) {
            if (!add(w, SpeechGrammar::letterToSound(word)))
                return false;
            continue;
        }
        for (const QString &phones : SpeechGrammar::variants(word))
            if (!known.contains(phones.toLatin1())) {
                // The number is the next free one: if the dictionary has one entry for
                // "hygienist", its two variants become "hygienist(2)" and "hygienist(3)". That
                // works only because known grows with each addition.
                if (!add(w + '(' + QByteArray::number(known.size() + 1) + ')', phones))
                    return false;
                known << phones.toLatin1();
            }
    }
    if (sphinx().setJsgf(m_ps, kSearch, grammar.toUtf8().constData()) < 0 ||
        sphinx().setSearch(m_ps, kSearch) < 0) {
        *error = QStringLiteral("the grammar was refused");
        return false;
    }
    m_hasGrammar = true;
    return true;
}

// An utterance still open is closed without the second pass and its words are lost; a caller that
// wants them calls endUtterance() first. Without a grammar the decoder is not started and the
// answer is false.
bool SphinxDecoder::startUtterance() {
    if (m_inUtterance)
        sphinx().endUtt(m_ps);
    m_inUtterance = m_hasGrammar && sphinx().startUtt(m_ps) >= 0;
    m_audio.clear();
    return m_inUtterance;
}

void SphinxDecoder::process(const int16_t *samples, std::size_t count) {
    if (!m_inUtterance || count == 0)
        return;
    sphinx().processRaw(m_ps, samples, count, FALSE, FALSE);
    // Kept for the final pass, up to a length no spoken command reaches.
    constexpr std::size_t kMaxKept = std::size_t(kSampleRate) * 20;
    // The inner min keeps the unsigned subtraction from wrapping once the store is full. With room
    // for 100 samples, a block of 320 adds its first 100 and later blocks add none, while the live
    // decoding above still gets everything.
    m_audio.insert(m_audio.end(), samples,
                   samples + std::min(count, kMaxKept - std::min(kMaxKept, m_audio.size())));
}

bool SphinxDecoder::inSpeech() const {
    return m_inUtterance && sphinx().inSpeech(m_ps);
}

// The words so far, for use while the utterance runs; outside one it is empty, and the final words
// come from endUtterance().
QString SphinxDecoder::hypothesis() const {
    if (!m_inUtterance)
        return {};
    int32 score = 0;
    const char *hyp = sphinx().hypothesis(m_ps, &score);
    return hyp ? QString::fromUtf8(hyp).simplified() : QString();
}

// Ends the live pass, then decodes the kept audio again in one piece. Speech too close to the
// noise gives an empty answer and sets m_tooNoisy, which lets a caller tell it from an utterance
// without words.
QString SphinxDecoder::endUtterance() {
    if (!m_inUtterance)
        return {};
    sphinx().endUtt(m_ps);
    m_inUtterance = false;
    int32 score = 0;
    const char *hyp = sphinx().hypothesis(m_ps, &score);
    // Copied now, because the second pass replaces the decoder's hypothesis.
    const QString live = hyp ? QString::fromUtf8(hyp).simplified() : QString();
    m_tooNoisy = !m_audio.empty() && signalToNoise(m_audio) < kMinSignalToNoise;
    if (m_tooNoisy) {
        m_audio.clear();
        return {};
    }
    // With no audio kept, or a decoder that will not start again, the live answer stands.
    if (m_audio.empty() || sphinx().startUtt(m_ps) < 0)
        return live;
    // The last argument says that this is the complete utterance, so the decoder can normalise
    // over all of it, which it could not do with the live blocks.
    sphinx().processRaw(m_ps, m_audio.data(), m_audio.size(), FALSE, TRUE);
    sphinx().endUtt(m_ps);
    hyp = sphinx().hypothesis(m_ps, &score);
    const QString whole = hyp ? QString::fromUtf8(hyp).simplified() : QString();
    m_audio.clear();
    return whole.isEmpty() ? live : whole;
}

// An estimate in decibels from 0 to 100. The samples are cut into frames of a fiftieth of a
// second, and the mean energy of the loudest fifth is compared with that of the quietest fifth.
// Loud frames with 100 times the energy of the quiet ones give 20.
double SphinxDecoder::signalToNoise(const std::vector<int16_t> &samples) {
    constexpr std::size_t kFrame = kSampleRate / 50;
    std::vector<double> energy;
    for (std::size_t at = 0; at + kFrame <= samples.size(); at += kFrame) {
        // Summed as double: the squares of two samples at -32768 would already overflow a 32-bit
        // integer.
        double sum = 0;
        for (std::size_t i = at; i < at + kFrame; ++i)
            sum += double(samples[i]) * samples[i];
        energy.push_back(sum / kFrame);
    }
    // Rounds down: 52 frames give 10 on each side, and fewer than five give none.
    const std::size_t fifth = energy.size() / 5;
    if (fifth == 0)
        return 0; // too short to tell speech from noise
    std::sort(energy.begin(), energy.end());
    const double noise =
        std::accumulate(energy.begin(), energy.begin() + qsizetype(fifth), 0.0) / double(fifth);
    const double speech = std::accumulate(energy.end() - qsizetype(fifth), energy.end(), 0.0) / double(fifth);
    if (speech <= 0)
        return 0; // silence: nothing said
    // Digital silence between the words makes the noise zero; the fixed 100 avoids dividing by it.
    return noise <= 0 ? 100 : std::min(100.0, 10 * std::log10(speech / noise));
}
