/*
 * Recognises spoken page commands with PocketSphinx, limited to a grammar made from the rooms and
 * alert types. load opens the model, setGrammar adds missing words and selects the search, and
 * each utterance then runs through startUtterance, process for every block of samples, and
 * endUtterance. Meanwhile hypothesis gives the passing result; the end decodes the kept samples
 * once more as a whole. m_hasGrammar and m_inUtterance guard this order, so samples outside an
 * utterance are ignored.
 */
#include "platform/SphinxDecoder.h"

#include "platform/SpeechGrammar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>

#ifndef MENDORA_SYSTEM_SPEECH_MODEL
#define MENDORA_SYSTEM_SPEECH_MODEL "/usr/share/pocketsphinx/model/en-us"
#endif

namespace {
// Every grammar is registered under this one name and so replaces the one before.
const char *const kSearch = "page";
}

// load can give up with only the settings made, so each pointer is tested on its own.
SphinxDecoder::~SphinxDecoder() {
    if (m_ps)
        ps_free(m_ps);
    if (m_config)
        cmd_ln_free_r(m_config);
}

// The environment variable wins and is not checked here; load reports a folder without a model.
// The folder beside the program counts only if it contains "en-us".
QString SphinxDecoder::modelDir() {
    if (const QString env = qEnvironmentVariable("MENDORA_SPEECH_MODEL"); !env.isEmpty())
        return env;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/speech-model");
    if (QFileInfo::exists(beside + QStringLiteral("/en-us")))
        return beside;
    return QStringLiteral(MENDORA_SYSTEM_SPEECH_MODEL);
}

std::unique_ptr<SphinxDecoder> SphinxDecoder::load(const QString &dir, QString *error) {
    const QByteArray hmm = QDir(dir).filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray dict = QDir(dir).filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    // Tests the paths after conversion to the local encoding and back, so a name that encoding
    // cannot hold fails here and not inside the library.
    if (!QFileInfo::exists(QString::fromLocal8Bit(hmm)) || !QFileInfo::exists(QString::fromLocal8Bit(dict))) {
        *error = QStringLiteral("no speech model in %1").arg(dir);
        return nullptr;
    }
    std::unique_ptr<SphinxDecoder> d(new SphinxDecoder);
    // The decoder's own log is chatty and goes nowhere; failures come back as return values.
#ifdef Q_OS_WIN
    const char *nowhere = "NUL";
#else
    const char *nowhere = "/dev/null";
#endif
    d->m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict", dict.constData(),
                              "-logfn", nowhere, nullptr);
    if (!d->m_config) {
        *error = QStringLiteral("the speech model's settings were refused");
        return nullptr;
    }
    d->m_ps = ps_init(d->m_config);
    if (!d->m_ps) {
        *error = QStringLiteral("the speech model in %1 could not be loaded").arg(dir);
        return nullptr;
    }
    return d;
}

bool SphinxDecoder::setGrammar(const QStringList &rooms, const QStringList &types, QString *error) {
    // An utterance still open is ended and its text dropped, since the search it runs on is about
    // to be replaced.
    if (m_inUtterance)
        endUtterance();
    m_hasGrammar = false; // a refused grammar leaves nothing to listen for, not the last board's
    const QString grammar = SpeechGrammar::jsgf(rooms, types);
    if (grammar.isEmpty()) {
        *error = QStringLiteral("there are no rooms or alert types to listen for");
        return false;
    }
    // New words need no search update of their own: the grammar's search is built after them.
    const auto add = [this, error](const QByteArray &w, const QString &phones) {
        if (ps_add_word(m_ps, w.constData(), phones.toLatin1().constData(), FALSE) >= 0)
            return true;
        *error = QStringLiteral("no pronunciation for \"%1\"").arg(QString::fromUtf8(w));
        return false;
    };
    for (const QString &word : SpeechGrammar::words(rooms, types)) {
        const QByteArray w = word.toUtf8();
        // The word's pronunciations in the dictionary: "word", then "word(2)", "word(3)"…
        QList<QByteArray> known;
        // The lookup hands over an allocated string, freed below, and null ends the loop. For a
        // word with two entries it asks for "word", "word(2)" and "word(3)", and the last finds
        // nothing. Words added for an earlier grammar are found here too, so they are not added
        // twice.
        for (QByteArray alt = w; char *phones = ps_lookup_word(m_ps, alt.constData());
             alt = w + '(' + QByteArray::number(known.size() + 1) + ')') {
            known << QByteArray(phones);
            ckd_free(phones);
        }
        if (known.isEmpty()) {
            if (!add(w, SpeechGrammar::letterToSound(word)))
                return false;
            continue;
        }
        for (const QString &phones : SpeechGrammar::variants(word))
            if (!known.contains(phones.toLatin1())) {
                // Numbering goes on after the known entries: with two known, the first new variant
                // becomes "word(3)". Adding it to `known` moves the next one to "(4)" and skips a
                // repeated pronunciation.
                if (!add(w + '(' + QByteArray::number(known.size() + 1) + ')', phones))
                    return false;
                known << phones.toLatin1();
            }
    }
    if (ps_set_jsgf_string(m_ps, kSearch, grammar.toUtf8().constData()) < 0 || ps_set_search(m_ps, kSearch) < 0) {
        *error = QStringLiteral("the grammar was refused");
        return false;
    }
    m_hasGrammar = true;
    return true;
}

bool SphinxDecoder::startUtterance() {
    // An utterance still open is closed without its final pass, and its result is lost.
    if (m_inUtterance)
        ps_end_utt(m_ps);
    m_inUtterance = m_hasGrammar && ps_start_utt(m_ps) >= 0;
    m_audio.clear();
    return m_inUtterance;
}

void SphinxDecoder::process(const int16_t *samples, std::size_t count) {
    if (!m_inUtterance || count == 0)
        return;
    ps_process_raw(m_ps, samples, count, FALSE, FALSE);
    // Kept for the final pass, up to a length no spoken command reaches.
    constexpr std::size_t kMaxKept = std::size_t(kSampleRate) * 20;
    // The inner min keeps the unsigned subtraction from wrapping. With room for 100 more samples
    // and 160 arriving, the first 100 are kept; the live decoding above still gets all of them.
    m_audio.insert(m_audio.end(), samples, samples + std::min(count, kMaxKept - std::min(kMaxKept, m_audio.size())));
}

bool SphinxDecoder::inSpeech() const {
    return m_inUtterance && ps_get_in_speech(m_ps);
}

QString SphinxDecoder::hypothesis() const {
    if (!m_inUtterance)
        return {};
    int32 score = 0;
    const char *hyp = ps_get_hyp(m_ps, &score);
    return hyp ? QString::fromUtf8(hyp).simplified() : QString();
}

QString SphinxDecoder::endUtterance() {
    if (!m_inUtterance)
        return {};
    ps_end_utt(m_ps);
    m_inUtterance = false;
    int32 score = 0;
    const char *hyp = ps_get_hyp(m_ps, &score);
    // Copied before the second pass starts, because the text belongs to the decoder and does not
    // outlast the next utterance.
    const QString live = hyp ? QString::fromUtf8(hyp).simplified() : QString();
    if (m_audio.empty() || ps_start_utt(m_ps) < 0)
        return live;
    // The last argument tells the decoder that this block is the whole utterance, which lets it
    // normalise over all the sound at once instead of estimating as it goes.
    ps_process_raw(m_ps, m_audio.data(), m_audio.size(), FALSE, TRUE);
    ps_end_utt(m_ps);
    m_audio.clear();
    hyp = ps_get_hyp(m_ps, &score);
    const QString whole = hyp ? QString::fromUtf8(hyp).simplified() : QString();
    // The live result stands in when the second pass hears nothing.
    return whole.isEmpty() ? live : whole;
}
