#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

/// @brief PocketSphinx with the en-US acoustic model and dictionary, decoding 16 kHz mono 16-bit
/// audio against a grammar of page commands (SpeechGrammar). Not thread-safe: one thread owns it.
class SphinxDecoder {
  public:
    static constexpr int kSampleRate = 16000;

    ~SphinxDecoder();
    SphinxDecoder(const SphinxDecoder &) = delete;
    SphinxDecoder &operator=(const SphinxDecoder &) = delete;

    /// Where the model is: $MENDORA_SPEECH_MODEL, else a "speech-model" folder beside the program,
    /// else the system's PocketSphinx model.
    static QString modelDir();
    /// Loads the model in `dir` (its "en-us" acoustic model and "cmudict-en-us.dict"); nullptr with
    /// the reason in `error` when it cannot.
    static std::unique_ptr<SphinxDecoder> load(const QString &dir, QString *error);

    /// Listens from now on for these room and type phrases (as said, every way each is said); words
    /// the dictionary lacks get a pronunciation from spelling rules, and a phrase with a word that
    /// has none is left out. False with the reason when the grammar is refused.
    /// Decoys are rooms the board lacks, weighed less than its own.
    bool setGrammar(const QStringList &roomPhrases, const QStringList &typePhrases, QString *error,
                    const QStringList &decoyPhrases = {});

    /// False when no grammar has been set yet.
    bool startUtterance();
    void process(const int16_t *samples, std::size_t count);
    /// Whether the audio fed last holds speech, by the decoder's voice activity detection.
    [[nodiscard]] bool inSpeech() const;
    /// The best words so far.
    [[nodiscard]] QString hypothesis() const;
    /// Ends the utterance and gives its final words: the utterance decoded once more as a whole,
    /// normalised over all of it, which hears a first command far better than the live pass whose
    /// normalisation has not yet settled.
    QString endUtterance();
    [[nodiscard]] bool inUtterance() const { return m_inUtterance; }
    /// Whether the last utterance ended was too noisy to be sure of: its words were dropped.
    [[nodiscard]] bool tooNoisy() const { return m_tooNoisy; }

    /// How far the loudest stretches of this audio stand above its quietest, in decibels: the
    /// loudest fifth of its 20 ms frames taken for speech, the quietest fifth for the room's noise.
    /// 100 where the quiet is silent.
    static double signalToNoise(const std::vector<int16_t> &samples);
    /// Below this the grammar fits noise to some command as readily as speech: nothing is taken.
    static constexpr double kMinSignalToNoise = 20;

  private:
    SphinxDecoder() = default;
    [[nodiscard]] QList<QByteArray> pronunciations(const QByteArray &word) const;
    ps_decoder_s *m_ps = nullptr;
    cmd_ln_s *m_config = nullptr;
    bool m_inUtterance = false;
    bool m_hasGrammar = false;
    bool m_tooNoisy = false;
    std::vector<int16_t> m_audio; // the utterance so far, for the final pass
};
