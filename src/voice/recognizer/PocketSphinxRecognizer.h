#pragma once

#include "voice/SpeechRecognizer.h"

#include <QQueue>
#include <QThread>

class SphinxWorker;

/// @brief Offline recognition with PocketSphinx: a grammar of the board's page commands, audio from
/// the default microphone or from recorded files, decoded on a thread of its own so the window never
/// waits on it. Listening ends after `pauseFor` of silence once speech has begun, or at `listenFor`;
/// both count the audio heard, with a wall-clock guard for a microphone that sends nothing.
class PocketSphinxRecognizer : public SpeechRecognizer {
    Q_OBJECT
  public:
    enum class Input {
        Microphone,
        /// Each listen reads the next queued WAV file; a listen with none queued fails.
        Files,
    };

    explicit PocketSphinxRecognizer(Input input = Input::Microphone, QString modelDir = QString(),
                                    QObject *parent = nullptr);
    ~PocketSphinxRecognizer() override;

    QCoro::Task<bool> initialize() override;
    void prepare(const QStringList &rooms, const QStringList &types, const QStringList &decoys = {}) override;
    QCoro::Task<QString> listen(ListenRequest request) override;
    void stop() override;
    [[nodiscard]] bool isListening() const override { return m_listening; }

    /// Files input: the audio of a coming listen.
    void queueAudioFile(const QString &path) { m_files.enqueue(path); }
    /// Files input: hand the audio on at the pace of speech instead of as fast as it decodes.
    void setRealTime(bool realTime) { m_realTime = realTime; }
    /// Why initialisation failed, when it did.
    [[nodiscard]] QString initError() const { return m_initError; }
    [[nodiscard]] QString unavailableReason() const override { return m_initError; }

  Q_SIGNALS:
    /// A grammar asked for with prepare() is in place (or was refused, with the reason).
    void prepared(const QString &error);
    /// The recogniser's thread has answered (internal: what initialize() and listen() wait for).
    void workerInitialized(bool ok, const QString &error);
    void workerStarted(int id, const QString &error);

  private:
    enum class InitState { NotStarted, Loading, Done };
    Input m_input;
    QString m_modelDir;
    /// The worker, its thread started with the first work handed to it rather than with the program.
    SphinxWorker *worker();
    QThread m_thread;
    SphinxWorker *m_worker = nullptr;
    InitState m_init = InitState::NotStarted;
    bool m_available = false;
    QString m_initError;
    bool m_listening = false;
    int m_listenId = 0;
    QQueue<QString> m_files;
    bool m_realTime = false;
};
