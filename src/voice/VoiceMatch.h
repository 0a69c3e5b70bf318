#pragma once

#include "domain/ButtonType.h"
#include "domain/Room.h"

#include <QList>
#include <QString>

#include <optional>

/// @brief What a spoken command names: the room and the alert type whose names best match the
/// recognised words, by a simple word-overlap score, and the status line the voice dialog shows.
namespace VoiceMatch {

/// A room matches above this score, an alert type above the next one.
inline constexpr double kRoomThreshold = 0.3;
inline constexpr double kTypeThreshold = 0.25;

/// How well `name` is named in the words `t` (both lower case): 1.0 when the whole name stands in
/// them, else the share of the name's words of three or more characters that do. A name or word
/// counts only where it stands as words of its own ("op 1" is not in "op 10", "lab" not in
/// "laboratory").
double _fuzzyScore(const QString &t, const QString &name);

/// A number as it is said: 2 → "two", 12 → "twelve", 40 → "forty", 105 → "one hundred five". Numbers
/// from 1000 on are said digit by digit.
QString numberWords(qint64 number);

/// How a board name is said: its words in lower case, numbers as words, other signs as spaces
/// ("Op 2" → "op two", "X-Ray" → "x ray", "Room 12" → "room twelve").
QString spokenForm(const QString &name);

/// The recognised words with every board name said in them put back in the board's spelling ("doctor
/// needed in op two" → "doctor needed in Op 2"), so matching works on names as the board shows them.
/// Longer names go first, so "op twelve" becomes "Op 12" and not "Op 1" followed by "two".
QString toBoardSpelling(const QString &words, const QStringList &names);

struct Match {
    std::optional<Room> room;
    std::optional<ButtonType> type;
    QString status;
};

/// The best room and alert type for the recognised words, each only above its threshold. Among equal
/// scores the longer name wins (it says more of what was heard), then the earlier one.
Match _parseTranscript(const QString &words, const QList<Room> &rooms, const QList<ButtonType> &types);

} // namespace VoiceMatch
