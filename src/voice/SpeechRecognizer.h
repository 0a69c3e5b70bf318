#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>

/// @brief How one listen runs: the language, whether words come while the user speaks, and when
/// listening ends by itself.
struct ListenRequest {
    QString localeId = QStringLiteral("en_US");
    bool partialResults = true;
    /// Ends listening this long after the speech stops.
    std::chrono::milliseconds pauseFor{2000};
    /// Ends listening this long after it started, speech or not.
    std::chrono::milliseconds listenFor{8000};
};

/// @brief A speech recogniser for short spoken commands. One serves the whole process: the
/// application installs it at start-up; until then (a screen built alone in a test) none is
/// available. Every listen that starts ends with exactly one final result.
class SpeechRecognizer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~SpeechRecognizer() override;

    /// The installed recogniser, or the one that is never available.
    static SpeechRecognizer &current();
    /// Makes this the current recogniser (nullptr: none again).
    static void install(SpeechRecognizer *recognizer);

    /// Makes the recogniser ready; answers whether recognition is available here. Repeated calls
    /// give the first answer, except that a missing microphone is looked for again each time.
    virtual QCoro::Task<bool> initialize() { co_return false; }
    /// Why recognition is not available, for the user to read ("No microphone found").
    [[nodiscard]] virtual QString unavailableReason() const { return {}; }
    /// What the following listens are for: the rooms and alert types as they are said (every way each
    /// is said), and decoys: rooms the board lacks, heard so that they name nothing.
    virtual void prepare(const QStringList &rooms, const QStringList &types, const QStringList &decoys = {}) {
    }
    /// Starts listening: empty when it has started, else why it could not.
    virtual QCoro::Task<QString> listen(ListenRequest request) {
        co_return QStringLiteral("speech recognition is not available");
    }
    /// Ends listening now; the words heard so far come as the final result.
    virtual void stop() {}
    [[nodiscard]] virtual bool isListening() const { return false; }

  Q_SIGNALS:
    /// The words recognised so far; `final` once listening has ended.
    void result(const QString &words, bool final);
    /// "listening" when a listen starts; "notListening" and then "done" when it has ended;
    /// "tooNoisy" just before a final result left empty because noise drowned the speech.
    void status(const QString &status);
    void error(const QString &error);
};
