#pragma once

#include "core/TimeContext.h"
#include "domain/AlertType.h"
#include "domain/Room.h"
#include "voice/SpeechRecognizer.h"
#include "voice/VoiceMatch.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

/// @brief The voice page dialog: whether this PC can recognise speech, and while the dialog is open,
/// listening, what was heard, the room and alert type it names, and the page it asks for on "Send
/// Page". Given the board's rooms and types when it opens; nothing is sent without that tap.
class VoicePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    /// Whether this PC can recognise speech (false until the recogniser has answered).
    Q_PROPERTY(bool speechAvailable READ speechAvailable NOTIFY speechChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    /// Both a room and an alert type are matched: the status shows in the success colour, the
    /// matched card and "Send Page" show.
    Q_PROPERTY(bool matched READ matched NOTIFY changed)
    /// "{room name} → {type label}" once both are matched.
    Q_PROPERTY(QString matchText READ matchText NOTIFY changed)
    Q_PROPERTY(QColor matchColor READ matchColor NOTIFY changed)

  public:
    static inline const QString kIdleStatus =
        QStringLiteral("Tap the mic and say something like:\n\"Doctor needed in Op 2\"");
    static inline const QString kTooNoisyStatus = QStringLiteral(
        "Too noisy to be sure of what was said.\nMove closer to the microphone and try again.");

    explicit VoicePageController(QObject *parent = nullptr);
    ~VoicePageController() override;

    using SendPage = std::function<void(const Room &, const AlertType &)>;

    /// "Voice Page" for the board's rooms (a model with "roomId" and "name" roles) and alert types
    /// ({"id", "label", "color"}): the dialog opens. The first time, the recogniser's model and the
    /// sound library are loaded first, off the GUI thread (nothing of speech recognition is in the
    /// process before someone asks for it); when this PC could not recognise speech, it looks again
    /// (a microphone plugged in since) and says why when it still cannot. "Send Page" then asks for
    /// the page through pageRequested.
    Q_INVOKABLE void openFor(QAbstractItemModel *rooms, const QVariantList &types);

    /// Opens the dialog for this board: its state starts afresh and the recogniser is prepared for
    /// these rooms and types. `onSend` runs after the dialog has closed for "Send Page".
    void begin(const QList<Room> &rooms, const QList<AlertType> &types, const TimeContext &time,
               SendPage onSend);

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool speechAvailable() const { return m_speechAvailable; }
    [[nodiscard]] bool listening() const { return m_listening; }
    [[nodiscard]] QString transcript() const { return m_transcript; }
    [[nodiscard]] QString statusText() const { return m_status; }
    [[nodiscard]] bool matched() const { return m_room && m_type; }
    [[nodiscard]] QString matchText() const;
    [[nodiscard]] QColor matchColor() const { return m_type ? m_type->color : QColor(); }
    [[nodiscard]] const std::optional<Room> &matchedRoom() const { return m_room; }
    [[nodiscard]] const std::optional<AlertType> &matchedType() const { return m_type; }

    /// The microphone button: listens when idle, stops while listening.
    Q_INVOKABLE void micTapped();
    /// "Send Page": closes the dialog, then pages the matched room with the matched type.
    Q_INVOKABLE void send();
    /// The dialog has closed, by whatever means: a recogniser still listening stops.
    Q_INVOKABLE void close();

  Q_SIGNALS:
    void openChanged();
    void changed();
    /// The dialog has closed.
    void closed();
    /// Speech recognition became available or not.
    void speechChanged();
    /// "Send Page" for a room and alert type of the board the dialog was opened for.
    void pageRequested(int roomId, int typeId);
    /// A short message at the bottom of the dashboard: why speech cannot be recognised here.
    void snack(const QString &text, const QColor &color, int durationMs);

  private:
    QCoro::Task<> retrySpeech(QList<Room> rooms, QList<AlertType> types);
    void beginFor(const QList<Room> &rooms, const QList<AlertType> &types);
    QCoro::Task<> _startListening();
    void _stopListening();
    void _parseTranscript(const QString &words);
    void onResult(const QString &words, bool final);
    void onStatus(const QString &status);

    bool m_open = false;
    bool m_speechAvailable = false;
    QPointer<SpeechRecognizer> m_recognizer; // the process's recogniser when the dialog opened
    int m_session = 0;                       // counts openings, so a listen answered after a close is dropped
    TimeContext m_time;
    SendPage m_onSend;
    QList<Room> m_rooms;
    QList<AlertType> m_types;
    VoiceMatch::Vocabulary m_vocabulary; // what the recogniser listens for, and what it means
    bool m_listening = false;
    bool m_tooNoisy = false; // the listen's speech was drowned by noise
    QString m_transcript;
    std::optional<Room> m_room;
    std::optional<AlertType> m_type;
    QString m_status = kIdleStatus;
};
