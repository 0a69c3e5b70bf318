#include "voice/VoicePageController.h"

#include "core/Spawn.h"
#include "ui/QmlTimeContext.h"
#include "voice/VoiceMatch.h"

#include <QPointer>

VoicePageController::VoicePageController(QObject *parent) : QObject(parent) {}

// The recogniser serves the whole process, so an open dialog must let go of it and stop its
// listen.
VoicePageController::~VoicePageController() {
    close();
}

void VoicePageController::openFor(QAbstractItemModel *roomModel, const QVariantList &typeList) {
    QList<Room> rooms;
    if (roomModel) {
        const QHash<int, QByteArray> roles = roomModel->roleNames();
        const int idRole = roles.key("roomId", -1), nameRole = roles.key("name", -1);
        for (int row = 0; row < roomModel->rowCount(); ++row) {
            const QModelIndex index = roomModel->index(row, 0);
            Room room;
            room.id = index.data(idRole).toLongLong();
            room.name = index.data(nameRole).toString();
            rooms << room;
        }
    }
    QList<AlertType> types;
    for (const QVariant &entry : typeList) {
        const QVariantMap map = entry.toMap();
        types << AlertType{map.value(QStringLiteral("id")).toLongLong(),
                           map.value(QStringLiteral("label")).toString(),
                           map.value(QStringLiteral("color")).value<QColor>()};
    }
    if (m_speechAvailable)
        beginFor(rooms, types);
    else
        spawn(retrySpeech(rooms, types));
}

// The lists are taken by value because the coroutine can go on after openFor() has returned and
// its own lists are gone.
QCoro::Task<> VoicePageController::retrySpeech(QList<Room> rooms, QList<AlertType> types) {
    // Loaded at the first Voice Page, off the GUI thread; what was missing then may be there now
    // (a microphone plugged in): look again, and say why when it still is not.
    QPointer<VoicePageController> self(this);
    SpeechRecognizer &recognizer = SpeechRecognizer::current();
    const bool available = co_await recognizer.initialize();
    if (!self)
        co_return;
    if (available != m_speechAvailable) {
        m_speechAvailable = available;
        Q_EMIT speechChanged();
    }
    if (available) {
        beginFor(rooms, types);
        co_return;
    }
    const QString reason = recognizer.unavailableReason();
    Q_EMIT snack(reason.isEmpty() ? QStringLiteral("Speech recognition not available on this device.")
                                  : QStringLiteral("Speech recognition not available: %1").arg(reason),
                 QColor(0xFF424242u), int(QmlTimeContext::of(this).timings.snackDuration.count()));
}

void VoicePageController::beginFor(const QList<Room> &rooms, const QList<AlertType> &types) {
    begin(rooms, types, QmlTimeContext::of(this), [this](const Room &room, const AlertType &type) {
        Q_EMIT pageRequested(int(room.id), int(type.id));
    });
}

void VoicePageController::begin(const QList<Room> &rooms, const QList<AlertType> &types,
                                const TimeContext &time, SendPage onSend) {
    // An opening still in place is ended first; otherwise the signals would be connected twice and
    // each result handled twice.
    close();
    ++m_session;
    m_time = time;
    m_onSend = std::move(onSend);
    // The vocabulary's indices point into these copies, so the three must be replaced together.
    m_rooms = rooms;
    m_types = types;
    // Every way the board's names are said, and the rooms it lacks, so that a near miss names
    // nothing instead of a neighbour.
    m_vocabulary = VoiceMatch::vocabulary(rooms, types);
    m_listening = false;
    m_transcript.clear();
    m_room.reset();
    m_type.reset();
    m_status = kIdleStatus;
    m_recognizer = &SpeechRecognizer::current();
    m_recognizer->prepare(m_vocabulary.roomPhrases(), m_vocabulary.typePhrases(), m_vocabulary.decoys);
    connect(m_recognizer, &SpeechRecognizer::result, this, &VoicePageController::onResult);
    connect(m_recognizer, &SpeechRecognizer::status, this, &VoicePageController::onStatus);
    // Set once the rest is ready and before the signals, whose handlers may read the state.
    m_open = true;
    Q_EMIT changed();
    Q_EMIT openChanged();
}

QString VoicePageController::matchText() const {
    return matched() ? QStringLiteral("%1 → %2").arg(m_room->name, m_type->label) : QString();
}

void VoicePageController::micTapped() {
    if (!m_open)
        return;
    if (m_listening)
        _stopListening();
    else
        spawn(_startListening());
}

QCoro::Task<> VoicePageController::_startListening() {
    // Set before the wait, so that a second tap while the listen is starting asks for a stop
    // instead of starting another.
    m_listening = true;
    m_tooNoisy = false;
    m_transcript.clear();
    m_room.reset();
    m_type.reset();
    m_status = QStringLiteral("Listening…");
    Q_EMIT changed();

    ListenRequest request;
    request.localeId = QStringLiteral("en_US");
    request.partialResults = true;
    request.pauseFor = m_time.timings.voicePause;
    request.listenFor = m_time.timings.voiceLimit;
    const int session = m_session;
    QPointer<VoicePageController> self(this);
    const QPointer<SpeechRecognizer> recognizer = m_recognizer;
    const QString error = recognizer ? co_await recognizer->listen(request) : QStringLiteral("no recogniser");
    if (!self)
        co_return;
    if (!m_open || session != m_session) { // closed while the listen was starting
        // close() stops only a recogniser already listening, so one that began listening
        // afterwards is stopped here.
        if (recognizer && recognizer->isListening())
            recognizer->stop();
        co_return;
    }
    // An error that comes after the user has already tapped stop is not shown.
    if (!error.isEmpty() && m_listening) {
        m_listening = false;
        m_status = QStringLiteral("Could not start listening: %1").arg(error);
        Q_EMIT changed();
    }
}

// Does no matching itself: the words heard so far come back through onResult() as the final
// result.
void VoicePageController::_stopListening() {
    if (m_recognizer)
        m_recognizer->stop();
    m_listening = false;
    Q_EMIT changed();
}

void VoicePageController::onResult(const QString &words, bool final) {
    if (!m_open)
        return;
    // Said names go back to the board's spelling ("operatory two" → "Op 2"), for the eye.
    m_transcript = VoiceMatch::toBoardSpelling(words, m_vocabulary, m_rooms, m_types);
    // Partial words only update the transcript. The raw words go to matching, since "Op 2" in the
    // transcript is not one of the sayings.
    if (final) {
        m_listening = false;
        _parseTranscript(words);
    }
    Q_EMIT changed();
}

// The signal comes just before the final result, so the flag is already set when
// _parseTranscript() reads it.
void VoicePageController::onStatus(const QString &status) {
    if (m_open && status == QLatin1String("tooNoisy"))
        m_tooNoisy = true;
}

void VoicePageController::_parseTranscript(const QString &words) {
    // Matched on the words as the recogniser heard them: a room on its own words, a type on its own.
    const VoiceMatch::Match match = VoiceMatch::matchSpoken(words, m_vocabulary, m_rooms, m_types);
    m_room = match.room;
    m_type = match.type;
    // Nothing taken because of the noise: saying the same again louder or closer is the way on.
    m_status = !m_room && !m_type && m_tooNoisy ? kTooNoisyStatus : match.status;
    Q_EMIT changed();
}

void VoicePageController::send() {
    if (!m_open || !matched())
        return;
    // Copied before close(), whose signals may lead to a new begin() that resets these members.
    const Room room = *m_room;
    const AlertType type = *m_type;
    const SendPage onSend = m_onSend;
    close();
    if (onSend)
        onSend(room, type);
}

void VoicePageController::close() {
    if (!m_open)
        return;
    // Cleared first, so a second close() from a handler does nothing; the new session number makes
    // a listen still starting give up when it resumes.
    m_open = false;
    ++m_session;
    if (m_recognizer) {
        // Disconnected before stop(), so the final result it brings does not reach a closed
        // dialog.
        disconnect(m_recognizer, &SpeechRecognizer::result, this, &VoicePageController::onResult);
        disconnect(m_recognizer, &SpeechRecognizer::status, this, &VoicePageController::onStatus);
        if (m_recognizer->isListening())
            m_recognizer->stop();
    }
    m_listening = false;
    Q_EMIT openChanged();
    Q_EMIT closed();
}
