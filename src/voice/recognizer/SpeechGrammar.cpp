/*
 * Turns the board's room and alert-type phrases into three things the decoder needs: a JSGF
 * grammar, the list of words in it, and phones for words its dictionary lacks. jsgf() and words()
 * clean their input with the same helper and take the way out from outsideFor(), so the word list
 * covers the grammar; a change to what one puts in has to be made in the other as well.
 * letterToSound() stands apart and works on one word at a time by spelling rules. Nothing here
 * keeps state beyond constant tables.
 */
#include "voice/recognizer/SpeechGrammar.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace SpeechGrammar {
namespace {

// The grammar takes up to two of these in a row, so "in the" and "to the" need no entries of their
// own.
const QStringList kLinks = {QStringLiteral("in"),  QStringLiteral("to"),    QStringLiteral("at"),
                            QStringLiteral("for"), QStringLiteral("the"),   QStringLiteral("into"),
                            QStringLiteral("is"),  QStringLiteral("please")};
// A command takes at most one carrier, so longer openings such as "please send the" are listed
// whole, not put together from "please send" and "the".
const QStringList kCarriers = {
    QStringLiteral("we need"),     QStringLiteral("i need"),         QStringLiteral("need"),
    QStringLiteral("please send"), QStringLiteral("send"),           QStringLiteral("can you send"),
    QStringLiteral("can we get"),  QStringLiteral("please"),         QStringLiteral("the"),
    QStringLiteral("we need the"), QStringLiteral("please send the")};
const QStringList kFillers = {QStringLiteral("um"), QStringLiteral("uh"), QStringLiteral("okay"),
                              QStringLiteral("hey")};

// Trims each phrase, squeezes the spaces inside it to one and drops blanks and repeats: " room
// one" and "room one" become one entry. The first-seen order is kept, and letter case still tells
// entries apart.
QStringList nonEmpty(const QStringList &names) {
    QStringList out;
    for (const QString &n : names)
        if (const QString s = n.simplified(); !s.isEmpty() && !out.contains(s))
            out << s;
    return out;
}

// Phrases of several words need no brackets, since in JSGF a sequence binds tighter than the bar.
// An empty list would give a rule without a body, so jsgf() writes a rule only for a list that has
// entries.
QString alternatives(const QStringList &phrases) {
    return phrases.join(QStringLiteral(" | "));
}

const QStringList &everydayWords();

/// The way out's words that none of the board's phrases uses.
QStringList outsideFor(const QStringList &rooms, const QStringList &types) {
    // The comparison goes word by word, not by phrase: a type called "phone call" takes "phone"
    // out of the way out. Otherwise the same sound would fit both a command and <outside>.
    QSet<QString> used;
    for (const QStringList *list : {&rooms, &types, &kLinks, &kCarriers, &kFillers})
        for (const QString &p : *list)
            for (const QString &w : p.split(u' ', Qt::SkipEmptyParts))
                used.insert(w);
    QStringList out;
    for (const QString &w : everydayWords())
        if (!used.contains(w))
            out << w;
    return out;
}

const QStringList &everydayWords() {
    // Everyday words of a practice that are no page command, and the words around them.
    // Words of a few sounds at least: short ones ("a", "the") fit a piece of any speech.
    static const QStringList words = {
        QStringLiteral("hello"),       QStringLiteral("what"),     QStringLiteral("time"),
        QStringLiteral("thanks"),      QStringLiteral("thank"),    QStringLiteral("yes"),
        QStringLiteral("good"),        QStringLiteral("morning"),  QStringLiteral("sorry"),
        QStringLiteral("where"),       QStringLiteral("coffee"),   QStringLiteral("lunch"),
        QStringLiteral("today"),       QStringLiteral("later"),    QStringLiteral("phone"),
        QStringLiteral("computer"),    QStringLiteral("water"),    QStringLiteral("schedule"),
        QStringLiteral("appointment"), QStringLiteral("patient"),  QStringLiteral("six"),
        QStringLiteral("seven"),       QStringLiteral("eight"),    QStringLiteral("nine"),
        QStringLiteral("ten"),         QStringLiteral("thirteen"), QStringLiteral("twenty"),
        QStringLiteral("hundred"),
    };
    return words;
}

} // namespace

QStringList outsideWords(const QStringList &rooms, const QStringList &types) {
    return outsideFor(nonEmpty(rooms), nonEmpty(types));
}

// Cleans the lists, collects the sentence shapes they allow, then writes the rules those shapes
// refer to. With the room "room one" and the type "nitrous", "um we need nitrous in the room one
// please" is accepted as filler, carrier, type, two links, room and the closing "please".
QString jsgf(const QStringList &roomNames, const QStringList &typeNames, const QStringList &decoyNames) {
    const QStringList rooms = nonEmpty(roomNames);
    const QStringList types = nonEmpty(typeNames);
    // Decoys are only alternatives inside <room>, so without rooms there is no rule for them to
    // stand in.
    const QStringList decoys = rooms.isEmpty() ? QStringList() : nonEmpty(decoyNames);
    // Tested after cleaning, so lists of nothing but blanks count as empty too.
    // SphinxDecoder::setGrammar() takes the empty string as a refusal.
    if (rooms.isEmpty() && types.isEmpty())
        return {};

    QStringList bodies;
    if (!types.isEmpty() && !rooms.isEmpty())
        bodies << QStringLiteral("<type> [<link>] [<link>] <room>")
               << QStringLiteral("<room> [<link>] [<link>] <type>");
    if (!types.isEmpty())
        bodies << QStringLiteral("<type>");
    if (!rooms.isEmpty())
        bodies << QStringLiteral("<room>");

    QString g = QStringLiteral("#JSGF V1.0;\ngrammar page;\n");
    // Decoy words count as used here: with the decoy "room thirteen", "thirteen" leaves the way
    // out and can only be heard as part of a room.
    const QStringList outside = outsideFor(rooms + decoys, types);
    // No weights: the decoder's final pass chooses among the grammar's paths on the sound alone, so
    // a weight on an alternative would change nothing it hears.
    const QString command =
        QStringLiteral("[<filler>] [<carrier>] ( %1 ) [please]").arg(bodies.join(QStringLiteral(" | ")));
    // A rule may be referred to only if it is defined, so <outside> is named here under the same
    // condition that writes it below. The same pairing holds for <type>, <room> and <link>.
    g += outside.isEmpty() ? QStringLiteral("public <command> = %1;\n").arg(command)
                           : QStringLiteral("public <command> = ( %1 ) | <outside>;\n").arg(command);
    g += QStringLiteral("<filler> = %1;\n").arg(alternatives(kFillers));
    g += QStringLiteral("<carrier> = %1;\n").arg(alternatives(kCarriers));
    if (!types.isEmpty())
        g += QStringLiteral("<type> = %1;\n").arg(alternatives(types));
    if (!rooms.isEmpty())
        g += QStringLiteral("<room> = %1;\n").arg(alternatives(rooms + decoys));
    if (!types.isEmpty() && !rooms.isEmpty())
        g += QStringLiteral("<link> = %1;\n").arg(alternatives(kLinks));
    // The plus sign allows one or more of the words in any order, so "good morning" passes as two
    // of them.
    if (!outside.isEmpty())
        g += QStringLiteral("<outside> = ( %1 )+;\n").arg(alternatives(outside));
    return g;
}

// Gathers the words from the same sources as jsgf(). The links go in even when only rooms or only
// types are given and the grammar has no <link>, so the list can hold more than the grammar uses,
// which costs only a dictionary entry. The closing "please" is covered by the carriers.
QStringList words(const QStringList &rooms, const QStringList &types, const QStringList &decoys) {
    QStringList out;
    QSet<QString> seen;
    // The set answers whether a word was seen; the list keeps the order.
    const auto add = [&](const QString &phrase) {
        for (const QString &w : phrase.split(u' ', Qt::SkipEmptyParts))
            if (!seen.contains(w)) {
                seen.insert(w);
                out << w;
            }
    };
    for (const QString &f : kFillers)
        add(f);
    for (const QString &c : kCarriers)
        add(c);
    for (const QString &l : kLinks)
        add(l);
    for (const QString &t : nonEmpty(types))
        add(t);
    for (const QString &r : nonEmpty(rooms))
        add(r);
    const QStringList heardDecoys = rooms.isEmpty() ? QStringList() : nonEmpty(decoys);
    for (const QString &d : heardDecoys)
        add(d);
    // Rooms and decoys are joined before the everyday words are filtered, as in jsgf(), so both
    // arrive at the same way out.
    for (const QString &w : outsideFor(nonEmpty(rooms) + heardDecoys, nonEmpty(types)))
        add(w);
    return out;
}

// Looked up by the whole lower-case word. The decoder adds these beside the dictionary's
// pronunciations and does not replace them.
QStringList variants(const QString &word) {
    static const QHash<QString, QStringList> extra = {
        {QStringLiteral("nitrous"), {QStringLiteral("N AY T R AH S")}},
        {QStringLiteral("hygienist"),
         {QStringLiteral("HH AY JH IY N IH S T"), QStringLiteral("HH AY JH EH N IH S T")}},
        {QStringLiteral("hygiene"), {QStringLiteral("HH AY JH IY N")}},
        {QStringLiteral("lab"), {QStringLiteral("L AA B")}}, // the broad "a" of British speakers
    };
    return extra.value(word);
}

namespace {

/// Letters as they are named, for words said letter by letter.
const std::array<const char *, 26> kLetterNames = {"EY",
                                                   "B IY",
                                                   "S IY",
                                                   "D IY",
                                                   "IY",
                                                   "EH F",
                                                   "JH IY",
                                                   "EY CH",
                                                   "AY",
                                                   "JH EY",
                                                   "K EY",
                                                   "EH L",
                                                   "EH M",
                                                   "EH N",
                                                   "OW",
                                                   "P IY",
                                                   "K Y UW",
                                                   "AA R",
                                                   "EH S",
                                                   "T IY",
                                                   "Y UW",
                                                   "V IY",
                                                   "D AH B AH L Y UW",
                                                   "EH K S",
                                                   "W AY",
                                                   "Z IY"};

/// Letter groups and their sounds, longest first; tried at each position before single letters.
const std::array<std::pair<const char *, const char *>, 38> kGroups = {{
    {"tion", "SH AH N"}, {"sion", "ZH AH N"}, {"ough", "AO"}, {"augh", "AO"}, {"igh", "AY"}, {"tch", "CH"},
    {"dge", "JH"},       {"sch", "S K"},      {"ch", "CH"},   {"sh", "SH"},   {"th", "TH"},  {"ph", "F"},
    {"wh", "W"},         {"ck", "K"},         {"ng", "NG"},   {"qu", "K W"},  {"gh", "G"},   {"ee", "IY"},
    {"ea", "IY"},        {"oo", "UW"},        {"ou", "AW"},   {"ow", "OW"},   {"oi", "OY"},  {"oy", "OY"},
    {"ai", "EY"},        {"ay", "EY"},        {"au", "AO"},   {"aw", "AO"},   {"ei", "EY"},  {"ey", "EY"},
    {"ie", "IY"},        {"oa", "OW"},        {"ue", "UW"},   {"ew", "UW"},   {"er", "ER"},  {"ir", "ER"},
    {"ur", "ER"},        {"ar", "AA R"},
}};

// "y" is left out on purpose; letterToSound() judges it by its place in the word.
bool isVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

/// The word's Latin letters, accents dropped ("é" → "e"); anything else goes.
QByteArray latinLetters(const QString &word) {
    // Form D splits an accented letter into its base letter and a combining mark. The mark has no
    // Latin-1 value and fails the range test, as do digits and hyphens.
    QByteArray out;
    for (const QChar c : word.normalized(QString::NormalizationForm_D))
        if (const char l = c.toLower().toLatin1(); l >= 'a' && l <= 'z')
            out += l;
    return out;
}

} // namespace

// Walks the word from left to right and at each position tries, in this order, a silent first
// letter, a letter group, a doubled consonant and then the single letter. "cube" has a silent "e"
// and a long "u", and gives "K UW B". The result is empty just when the word has no Latin letters,
// which setGrammar() relies on to tell what cannot be said.
QString letterToSound(const QString &word) {
    const QByteArray w = latinLetters(word);
    if (w.isEmpty())
        return {};
    QStringList phones;
    // "y" counts as a vowel here, so "gym" is read as a word ("JH IH M") while "tv" is spelled out
    // ("T IY V IY").
    const bool spelled = std::none_of(w.begin(), w.end(), [](char c) { return isVowel(c) || c == 'y'; });
    if (spelled) {
        for (const char c : w)
            phones << QString::fromLatin1(kLetterNames[size_t(c - 'a')]);
        return phones.join(u' ');
    }
    const qsizetype n = w.size();
    // A final "e" after a consonant is silent and makes the vowel before it long ("lane", "cube").
    // An accented final letter is said ("café").
    const bool accentedEnd = word.back().decompositionTag() != QChar::NoDecomposition;
    // The length test keeps the "e" of short words such as "me" sounded, and also keeps the index
    // n - 3 below inside the word.
    const bool silentE = n > 2 && w.endsWith('e') && !isVowel(w[n - 2]) && !accentedEnd;
    const bool magicE = silentE && isVowel(w[n - 3]);
    const qsizetype end = silentE ? n - 1 : n;
    for (qsizetype i = 0; i < end;) {
        // Only at the start of the word: "knee" skips the "k" and gives "N IY".
        if (i == 0 && (w.startsWith("kn") || w.startsWith("wr"))) {
            phones << QString::fromLatin1(w[0] == 'k' ? "N" : "R");
            i = 2;
            continue;
        }
        bool grouped = false;
        // The first match wins, so the table's order matters: "tch" must come before "ch". A group
        // may not reach into a silent "e": in "bridge" the "dge" does not match, and "d" and "g"
        // are sounded singly as "D JH".
        for (const auto &[letters, sound] : kGroups) {
            const qsizetype len = qsizetype(qstrlen(letters));
            if (i + len <= end && w.mid(i, len) == letters) {
                phones << QString::fromLatin1(sound);
                i += len;
                grouped = true;
                break;
            }
        }
        if (grouped)
            continue;
        const char c = w[i];
        // Looks as far as n, not end, so that a silent "e" still softens the letter before it:
        // "face" gives "F EY S".
        const char next = i + 1 < n ? w[i + 1] : '\0';
        if (i > 0 && c == w[i - 1] && !isVowel(c)) { // doubled consonants sound once
            ++i;
            continue;
        }
        // Position n - 3 is the vowel before the last consonant. If a group has already taken it,
        // as "oo" in "moose", this is not reached and the group's sound stands.
        const bool longVowel = magicE && i == n - 3;
        const bool soft = next == 'e' || next == 'i' || next == 'y';
        const char *sound = "";
        switch (c) {
            case 'a':
                sound = longVowel ? "EY" : "AE";
                break;
            case 'e':
                // A last "e" that is not silent is said: "EY" when accented, as in "café", and
                // "IY" otherwise, as in "me". Elsewhere it is the short "EH".
                sound = longVowel ? "IY" : (i == end - 1 && i > 0 ? (accentedEnd ? "EY" : "IY") : "EH");
                break;
            case 'i':
                sound = longVowel ? "AY" : "IH";
                break;
            case 'o':
                sound = longVowel || i == end - 1 ? "OW" : "AA";
                break;
            case 'u':
                sound = longVowel ? "UW" : "AH";
                break;
            case 'y':
                // A consonant at the start ("yes"), "IY" at the end ("party") and a short vowel
                // between ("gym"). Pairs such as "ay" and "oy" were taken by the groups before.
                sound = i == 0 ? "Y" : (i == end - 1 ? "IY" : "IH");
                break;
            case 'c':
                sound = soft ? "S" : "K";
                break;
            case 'g':
                sound = soft ? "JH" : "G";
                break;
            case 'x':
                sound = i == 0 ? "Z" : "K S";
                break;
            case 'j':
                sound = "JH";
                break;
            case 'q':
                sound = "K";
                break;
            case 'h':
                sound = "HH";
                break;
            default: {
                // The two tables run in parallel: the position of a letter in the string picks its
                // phone, so they have to be changed together. With the cases above they cover the
                // whole alphabet.
                static const char *plain[] = {"B", "D", "F", "K", "L", "M", "N",
                                              "P", "R", "S", "T", "V", "W", "Z"};
                static const char letters[] = "bdfklmnprstvwz";
                if (const char *at = std::strchr(letters, c))
                    sound = plain[at - letters];
            }
        }
        if (*sound)
            phones << QString::fromLatin1(sound);
        ++i;
    }
    return phones.join(u' ');
}

} // namespace SpeechGrammar
