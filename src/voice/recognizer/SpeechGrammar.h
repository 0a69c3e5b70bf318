#pragma once

#include <QString>
#include <QStringList>

/// @brief What the offline recogniser listens for: a JSGF grammar of page commands over the board's
/// rooms and alert types, and a pronunciation for words its dictionary lacks. Names come in as they
/// are said (lower case, numbers as words); the recogniser answers in the same words.
namespace SpeechGrammar {

/// The page commands over these room and type phrases (each as said, every way it is said): the type
/// then the room or the room then the type, with carrier words before ("we need", "please send", "can
/// you send") and links between ("in", "to", "at", "the"…), the type alone and the room alone; and a
/// way out: a run of everyday words that names nothing, so that speech outside the commands is not
/// forced onto a room. Empty phrases are left out; with neither rooms nor types there is nothing to
/// say and the grammar is empty.
/// Decoys (rooms the board lacks) stand beside the rooms, so that one said clearly is heard for what
/// it is rather than as the nearest room the board has.
QString jsgf(const QStringList &rooms, const QStringList &types, const QStringList &decoys = {});

/// The way out's words in the grammar of these rooms and types: everyday speech that is no page
/// command and no word of theirs. A hypothesis holding one names nothing.
QStringList outsideWords(const QStringList &rooms, const QStringList &types);

/// Every word the grammar of these rooms and types uses, once each, in first-use order.
QStringList words(const QStringList &rooms, const QStringList &types, const QStringList &decoys = {});

/// How staff also say a word whose dictionary pronunciation alone misses them ("nitrous" with the
/// vowel of "night", the soft "g" of "hygienist"); empty for most words.
QStringList variants(const QString &word);

/// A pronunciation in the acoustic model's phones (CMU, without stress) made by spelling rules, for
/// a lower-case word the dictionary lacks ("hyg" → "HH IH G"). A word without vowels is taken for
/// letters and spelled out ("cbct" → "S IY B IY S IY T IY"). Empty for a word with no Latin letters.
QString letterToSound(const QString &word);

} // namespace SpeechGrammar
