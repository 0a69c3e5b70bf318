#pragma once

#include "core/TimeContext.h"
#include "domain/AlertType.h"
#include "domain/Room.h"
#include "voice/SpeechRecognizer.h"
#include "voice/VoiceMatch.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

/// @brief The voice page dialog while it is open: listening, what was heard, the room and alert type
/// it names, and the page it sends on "Send Page". Given the board's rooms and types when it opens;
/// nothing is sent without that tap.
class VoicePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the dashboard opens the voice page dialog")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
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

    /// Opens the dialog for this board: its state starts afresh and the recogniser is prepared for
    /// these rooms and types. `onSend` runs after the dialog has closed for "Send Page".
    void begin(const QList<Room> &rooms, const QList<AlertType> &types, const TimeContext &time,
               SendPage onSend);

    [[nodiscard]] bool isOpen() const { return m_open; }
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
    /// The dialog has closed (the dashboard redraws).
    void closed();

  private:
    QCoro::Task<> _startListening();
    void _stopListening();
    void _parseTranscript(const QString &words);
    void onResult(const QString &words, bool final);
    void onStatus(const QString &status);

    bool m_open = false;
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
