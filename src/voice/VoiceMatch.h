#pragma once

#include "domain/AlertType.h"
#include "domain/Room.h"

#include <QList>
#include <QString>

#include <optional>

/// @brief What a spoken command names: every way the board's names are said (what the recogniser
/// listens for), the room and the alert type the recognised words name, and the status line the
/// voice dialog shows.
namespace VoiceMatch {

/// A number as it is said: 2 → "two", 12 → "twelve", 40 → "forty", 105 → "one hundred five". Numbers
/// from 1000 on are said digit by digit.
QString numberWords(qint64 number);

/// How a board name is said: its words in lower case, numbers as words, other signs as spaces
/// ("Op 2" → "op two", "X-Ray" → "x ray", "Room 12" → "room twelve").
QString spokenForm(const QString &name);

struct Match {
    std::optional<Room> room;
    std::optional<AlertType> type;
    QString status;
};

/// Every way staff say this room's name, lower case: its spoken form; a room word before its number
/// ("op", "operatory", "room", "chair") said as any of them; a number from 100 on also as "one oh
/// one", "one zero one", "one hundred one" and "one hundred and one".
QStringList roomSayings(const QString &name);

/// Every way staff say this alert type: its label, and each word of it (three letters or more) that
/// no other type and no room has ("doctor" for "Doctor Needed").
QStringList typeSayings(const QString &label, const QStringList &labels, const QStringList &roomNames);

/// What the recogniser listens for on one board, and what each phrase means.
struct Vocabulary {
    QList<std::pair<QString, qsizetype>> rooms; ///< saying → index into the board's rooms
    QList<std::pair<QString, qsizetype>> types; ///< saying → index into the board's types
    /// Rooms the board does not have (a room word with a number no room has): heard, they name no
    /// room, so a near miss is not taken for a neighbour ("op six" for "Op 2").
    QStringList decoys;
    QStringList outside;                           ///< the grammar's way out: words that name nothing
    [[nodiscard]] QStringList roomPhrases() const; ///< the rooms' sayings, for the grammar
    [[nodiscard]] QStringList typePhrases() const;
};
Vocabulary vocabulary(const QList<Room> &rooms, const QList<AlertType> &types);

/// The recognised words put back in the board's spelling for the eye ("operatory two" → "Op 2").
QString toBoardSpelling(const QString &words, const Vocabulary &vocabulary, const QList<Room> &rooms,
                        const QList<AlertType> &types);

/// A spoken command's room and type: a room only where one of its sayings stands whole in the words,
/// then a type only in the words left ("checkout desk" names the room, not the type "Checkout"). Words
/// outside every command (the grammar's way out) and a decoy name nothing.
Match matchSpoken(const QString &words, const Vocabulary &vocabulary, const QList<Room> &rooms,
                  const QList<AlertType> &types);

} // namespace VoiceMatch
