#pragma once

#include <QString>
#include <QStringList>

/// @brief What the offline recogniser listens for: a JSGF grammar of page commands over the board's
/// rooms and alert types, and a pronunciation for words its dictionary lacks. Names come in as they
/// are said (lower case, numbers as words); the recogniser answers in the same words.
namespace SpeechGrammar {

/// "[filler] [please] <type> [in | to | for] [the] <room> [please]", the type alone and the room
/// alone. A type may also be said by a word of its label that no other type or room has ("doctor"
/// for "doctor needed"), as staff shorten it. Empty names are left out; with neither rooms nor types
/// there is nothing to say and the grammar is empty.
QString jsgf(const QStringList &rooms, const QStringList &types);

/// Every word the grammar of these rooms and types uses, once each, in first-use order.
QStringList words(const QStringList &rooms, const QStringList &types);

/// How staff also say a word whose dictionary pronunciation alone misses them ("nitrous" with the
/// vowel of "night", the soft "g" of "hygienist"); empty for most words.
QStringList variants(const QString &word);

/// A pronunciation in the acoustic model's phones (CMU, without stress) made by spelling rules, for
/// a lower-case word the dictionary lacks ("hyg" → "HH IH G"). A word without vowels is taken for
/// letters and spelled out ("cbct" → "S IY B IY S IY T IY"). Empty for a word with no Latin letters.
QString letterToSound(const QString &word);

} // namespace SpeechGrammar
