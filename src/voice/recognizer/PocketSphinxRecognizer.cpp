#include "voice/recognizer/PocketSphinxRecognizer.h"

#include "platform/AudioFeed.h"
#include "voice/recognizer/SphinxDecoder.h"

static_assert(AudioFeed::kSampleRate == SphinxDecoder::kSampleRate,
              "the decoder takes what the feed hands on");
#include "platform/media/MediaModule.h"

#include <QDebug>
#include <QTimer>
#include <qcorosignal.h>

/// @brief The recogniser's thread: the decoder, the audio feed and the decision when listening ends.
class SphinxWorker : public QObject {
    Q_OBJECT
  public:
    /// Here, not on the window's thread: the sound library, the device list and the model all take
    /// their time.
    void initialize(const QString &modelDir, bool microphone) {
        QString error;
        const media::Module *media = microphone ? media::module(&error) : nullptr;
        if (microphone && !media)
            error = QStringLiteral("the sound library could not be loaded: %1").arg(error);
        else if (microphone && !media->hasMicrophone())
            error = QStringLiteral("No microphone found");
        else if (!m_decoder)
            m_decoder = SphinxDecoder::load(modelDir, &error);
        Q_EMIT initialized(error.isEmpty() && m_decoder, error);
    }

    void prepare(const QStringList &rooms, const QStringList &types, const QStringList &decoys) {
        QString error;
        if (!m_decoder)
            error = QStringLiteral("speech recognition is not available");
        else
            m_decoder->setGrammar(rooms, types, &error, decoys);
        Q_EMIT prepared(error);
    }

    void listen(int id, const ListenRequest &request, const QString &file, bool realTime) {
        if (m_decoder && m_decoder->inUtterance())
            finish();
        m_id = id;
        const QString error = begin(request, file, realTime);
        if (!error.isEmpty())
            dropFeed();
        Q_EMIT started(id, error);
    }

    void stop() {
        if (m_decoder && m_decoder->inUtterance())
            finish();
    }

    void shutDown() {
        stop();
        dropFeed();
        m_guard.reset();
        m_decoder.reset();
    }

  Q_SIGNALS:
    void initialized(bool ok, const QString &error);
    void prepared(const QString &error);
    void started(int id, const QString &error);
    void result(int id, const QString &words, bool final, bool tooNoisy = false);

  private:
    static qint64 samplesFor(std::chrono::milliseconds d) {
        return qint64(d.count()) * SphinxDecoder::kSampleRate / 1000;
    }

    QString begin(const ListenRequest &request, const QString &file, bool realTime) {
        if (!m_decoder)
            return QStringLiteral("speech recognition is not available");
        const QString locale = QString(request.localeId).replace(u'-', u'_');
        if (locale.compare(QStringLiteral("en_US"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("the language %1 is not installed").arg(request.localeId);
        if (!m_decoder->startUtterance())
            return QStringLiteral("there is nothing to listen for yet");
        dropFeed();
        if (file.isNull())
            m_feed.reset(new MicrophoneFeed);
        else
            m_feed.reset(new FileFeed(file, realTime));
        m_feed->onSamples = [this](const int16_t *s, std::size_t n) { heard(s, n); };
        m_feed->onEnd = [this] { stop(); };
        m_partials = request.partialResults;
        m_pauseSamples = samplesFor(request.pauseFor);
        m_limitSamples = samplesFor(request.listenFor);
        m_heard = m_silent = 0;
        m_spoke = false;
        m_lastWords.clear();
        if (const QString error = m_feed->start(); !error.isEmpty()) {
            m_decoder->endUtterance();
            return error;
        }
        // A microphone that sends nothing still ends on time.
        if (!m_guard) {
            m_guard = std::make_unique<QTimer>();
            m_guard->setSingleShot(true);
            connect(m_guard.get(), &QTimer::timeout, this, &SphinxWorker::stop);
        }
        m_guard->start(request.listenFor + request.pauseFor);
        return {};
    }

    void heard(const int16_t *samples, std::size_t count) {
        if (!m_decoder->inUtterance())
            return;
        m_decoder->process(samples, count);
        m_heard += qint64(count);
        if (m_decoder->inSpeech()) {
            m_spoke = true;
            m_silent = 0;
        } else if (m_spoke) {
            m_silent += qint64(count);
        }
        if (const QString words = m_decoder->hypothesis(); !words.isEmpty() && words != m_lastWords) {
            m_lastWords = words;
            if (m_partials)
                Q_EMIT result(m_id, words, false);
        }
        // Silence counts once the user has begun to speak, so a slow start is not cut short.
        if ((m_spoke && m_silent >= m_pauseSamples) || m_heard >= m_limitSamples)
            finish();
    }

    void finish() {
        if (m_guard)
            m_guard->stop();
        if (m_feed)
            m_feed->stop();
        // A command cut off before its end (stopped, or the grammar not completed) has no final
        // words of its own; the words heard so far are what the user said. Speech the room's noise
        // drowned has none either, and what was heard of it is not taken.
        QString words = m_decoder->endUtterance();
        if (words.isEmpty() && !m_decoder->tooNoisy())
            words = m_lastWords;
        Q_EMIT result(m_id, words, true, m_decoder->tooNoisy());
    }

    /// The feed may be the caller (its callback ended the listen), so it goes once control is back.
    void dropFeed() {
        if (m_feed) {
            m_feed->stop();
            m_feed.release()->deleteLater();
        }
    }

    std::unique_ptr<SphinxDecoder> m_decoder;
    int m_id = 0; // the listen under way
    std::unique_ptr<AudioFeed> m_feed;
    std::unique_ptr<QTimer> m_guard;
    bool m_partials = true;
    qint64 m_pauseSamples = 0;
    qint64 m_limitSamples = 0;
    qint64 m_heard = 0;
    qint64 m_silent = 0;
    bool m_spoke = false;
    QString m_lastWords;
};

PocketSphinxRecognizer::PocketSphinxRecognizer(Input input, QString modelDir, QObject *parent)
    : SpeechRecognizer(parent), m_input(input),
      m_modelDir(modelDir.isEmpty() ? SphinxDecoder::modelDir() : std::move(modelDir)),
      m_worker(new SphinxWorker) {
    m_thread.setObjectName(QStringLiteral("speech recogniser"));
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &SphinxWorker::prepared, this, [this](const QString &error) {
        if (!error.isEmpty())
            Q_EMIT this->error(error);
        Q_EMIT prepared(error);
    });
    // The worker's answers reach this thread through signals connected once, here: one connected
    // only when a caller starts waiting could miss an answer the worker was quicker to give.
    connect(m_worker, &SphinxWorker::initialized, this, &PocketSphinxRecognizer::workerInitialized);
    connect(m_worker, &SphinxWorker::started, this, &PocketSphinxRecognizer::workerStarted);
    connect(m_worker, &SphinxWorker::result, this,
            [this](int id, const QString &words, bool final, bool tooNoisy) {
                if (!m_listening || id != m_listenId) // a listen given up on, or one replaced
                    return;
                if (final)
                    m_listening = false;
                if (tooNoisy)
                    Q_EMIT status(QStringLiteral("tooNoisy"));
                Q_EMIT result(words, final);
                if (final) {
                    Q_EMIT status(QStringLiteral("notListening"));
                    Q_EMIT status(QStringLiteral("done"));
                }
            });
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    // One never asked anything has no thread running and a worker that holds nothing.
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(
            m_worker, [w = m_worker] { w->shutDown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    delete m_worker;
}

SphinxWorker *PocketSphinxRecognizer::worker() {
    if (!m_thread.isRunning())
        m_thread.start();
    return m_worker;
}

QCoro::Task<bool> PocketSphinxRecognizer::initialize() {
    if (m_init == InitState::NotStarted) {
        m_init = InitState::Loading;
        QMetaObject::invokeMethod(worker(),
                                  [w = m_worker, dir = m_modelDir, mic = m_input == Input::Microphone] {
                                      w->initialize(dir, mic);
                                  });
        const auto [ok, why] = co_await qCoro(this, &PocketSphinxRecognizer::workerInitialized);
        m_available = ok;
        m_initError = why;
        m_init = InitState::Done;
        if (!m_initError.isEmpty()) {
            qWarning().noquote() << "Mendora: speech recognition is not available:" << m_initError;
            Q_EMIT error(m_initError);
        }
        // A microphone may be plugged in later: the next caller looks again. The model and the
        // library are looked for once.
        if (!m_available && m_initError == QLatin1String("No microphone found"))
            m_init = InitState::NotStarted;
    }
    while (m_init == InitState::Loading) // a second caller while the model loads waits for the first
        co_await qCoro(this, &PocketSphinxRecognizer::workerInitialized);
    co_return m_available;
}

void PocketSphinxRecognizer::prepare(const QStringList &rooms, const QStringList &types,
                                     const QStringList &decoys) {
    QMetaObject::invokeMethod(worker(),
                              [w = m_worker, rooms, types, decoys] { w->prepare(rooms, types, decoys); });
}

QCoro::Task<QString> PocketSphinxRecognizer::listen(ListenRequest request) {
    if (!m_available)
        co_return QStringLiteral("speech recognition is not available");
    QString file;
    if (m_input == Input::Files) {
        if (m_files.isEmpty())
            co_return QStringLiteral("no audio file queued");
        file = m_files.dequeue();
    }
    const int id = ++m_listenId;
    m_listening = true; // results of this listen may come as soon as it has started
    QMetaObject::invokeMethod(
        worker(), [w = m_worker, id, request, file, rt = m_realTime] { w->listen(id, request, file, rt); });
    for (;;) {
        const auto [startedId, error] = co_await qCoro(this, &PocketSphinxRecognizer::workerStarted);
        if (startedId != id)
            continue;
        if (!error.isEmpty()) {
            if (m_listenId == id)
                m_listening = false;
            co_return error;
        }
        break;
    }
    Q_EMIT status(QStringLiteral("listening"));
    co_return QString();
}

void PocketSphinxRecognizer::stop() {
    if (m_listening)
        QMetaObject::invokeMethod(worker(), [w = m_worker] { w->stop(); });
}

#include "PocketSphinxRecognizer.moc"
