/*
 * Turns the board's room names and alert labels into the phrases staff may say, and recognised
 * words back into a room and a type. vocabulary() builds the phrase lists, each phrase carrying an
 * index into the list it came from, so matchSpoken() and toBoardSpelling() must be given the same
 * rooms and types in the same order. Matching compares lower-case words separated by single
 * spaces, and the longest phrase wins. The functions keep no state between calls.
 */
#include "voice/VoiceMatch.h"

#include "voice/recognizer/SpeechGrammar.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace VoiceMatch {
namespace {

const char *const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char *const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};

// Takes 0 to 99 only, as other values would index outside the tables. 42 gives kTens[4] and
// kOnes[2], "forty two"; 40 leaves off the ones.
QString belowHundred(int n) {
    if (n < 20)
        return QLatin1String(kOnes[n]);
    const QString tens = QLatin1String(kTens[n / 10]);
    return n % 10 == 0 ? tens : tens + u' ' + QLatin1String(kOnes[n % 10]);
}

} // namespace

QString numberWords(qint64 number) {
    if (number < 0)
        return QStringLiteral("minus ") + numberWords(-number);
    if (number < 100)
        return belowHundred(int(number));
    if (number < 1000) {
        const QString hundreds = QLatin1String(kOnes[number / 100]) + QStringLiteral(" hundred");
        return number % 100 == 0 ? hundreds : hundreds + u' ' + belowHundred(int(number % 100));
    }
    QStringList digits;
    for (const QChar c : QString::number(number))
        digits << QLatin1String(kOnes[c.digitValue()]);
    return digits.join(u' ');
}

QString spokenForm(const QString &name) {
    // Runs of letters and runs of digits are the words; everything else only separates them.
    QStringList words;
    QString run;
    bool runIsDigits = false;
    // Ends the current word. An empty run adds nothing, so several separators in a row leave no
    // empty words; digits go through a number, so "Op 02" is said like "Op 2".
    const auto flush = [&] {
        if (!run.isEmpty())
            words << (runIsDigits ? numberWords(run.toLongLong()) : run.toLower());
        run.clear();
    };
    for (const QChar c : name) {
        if (c.isDigit() || c.isLetter()) {
            // A change between letters and digits ends a word even without a separator: "Op2" is
            // said "op two".
            if (!run.isEmpty() && c.isDigit() != runIsDigits)
                flush();
            runIsDigits = c.isDigit();
            run += c;
        } else {
            flush();
        }
    }
    flush();
    return words.join(u' ');
}

namespace {

// Words that stand for each other before a room's number; roomSayings() swaps them and
// vocabulary() builds the decoys from them.
const QStringList kRoomWords = {QStringLiteral("op"), QStringLiteral("operatory"), QStringLiteral("room"),
                                QStringLiteral("chair")};

/// How a number is said: as written in words, and from 100 on also digit groups ("one oh one").
QStringList numberSayings(qint64 n) {
    QStringList out{numberWords(n)};
    if (n >= 100 && n < 1000) {
        const QString hundreds = numberWords(n / 100);
        const qint64 rest = n % 100;
        if (rest == 0) {
            out << hundreds + QStringLiteral(" hundred");
        } else {
            out << hundreds + QStringLiteral(" hundred and ") + numberWords(rest);
            if (rest < 10)
                out << hundreds + QStringLiteral(" oh ") + numberWords(rest)
                    << hundreds + QStringLiteral(" zero ") + numberWords(rest);
            else
                out << hundreds + u' ' + numberWords(rest);
        }
    }
    // A round hundred such as 200 has been added twice, by numberWords() and by the branch for no
    // rest.
    out.removeDuplicates();
    return out;
}

/// A name's runs of letters (lower case) and of digits, in order.
QStringList tokens(const QString &name) {
    // Digits stay digits here, unlike in spokenForm(), so that isNumber() can still tell a number
    // from a word: "Op2" gives "op" and "2".
    QStringList out;
    QString run;
    bool digits = false;
    for (const QChar c : name) {
        if (c.isDigit() || c.isLetter()) {
            if (!run.isEmpty() && c.isDigit() != digits) {
                out << run;
                run.clear();
            }
            digits = c.isDigit();
            run += c.toLower();
        } else if (!run.isEmpty()) {
            out << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        out << run;
    return out;
}

bool isNumber(const QString &token) {
    return !token.isEmpty() && token.front().isDigit();
}

/// [start, end) of the first place `phrase` stands as whole words in `t`, from `from` on; -1 when none.
qsizetype findWhole(const QString &t, const QString &phrase, qsizetype from = 0) {
    // A hit inside a longer word is passed over and the search goes on one character later: "one"
    // in "phone one" is refused at 2 and found at 6. Only a space counts as a word boundary, so
    // the text must already be simplified.
    for (qsizetype at = t.indexOf(phrase, from); at >= 0; at = t.indexOf(phrase, at + 1)) {
        const qsizetype end = at + phrase.size();
        if ((at == 0 || t.at(at - 1) == u' ') && (end == t.size() || t.at(end) == u' '))
            return at;
    }
    return -1;
}

/// The longest phrase of the list standing whole in `t`: its index in the list and place, or -1.
template <typename Phrase>
std::pair<qsizetype, qsizetype> longestIn(const QString &t, const QList<Phrase> &phrases,
                                          const std::function<QString(const Phrase &)> &text) {
    qsizetype best = -1, bestAt = -1, bestLength = 0;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        const QString p = text(phrases[i]);
        // Only a strictly longer phrase can win, so of two equally long ones the earlier in the
        // list stays, and an empty phrase is never looked for.
        if (p.size() <= bestLength)
            continue;
        if (const qsizetype at = findWhole(t, p); at >= 0) {
            best = i;
            bestAt = at;
            bestLength = p.size();
        }
    }
    return {best, bestAt};
}

} // namespace

// Combines the forms of each token with those of the others: "Op 2" has four room words and one
// number form, so four sayings; "Op 101" has four of each, so sixteen.
QStringList roomSayings(const QString &name) {
    const QStringList parts = tokens(name);
    if (parts.isEmpty())
        return {};
    QStringList sayings{QString()};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QStringList forms;
        if (isNumber(parts[i]))
            forms = numberSayings(parts[i].toLongLong());
        else if (kRoomWords.contains(parts[i]) && i + 1 < parts.size() && isNumber(parts[i + 1]))
            forms = kRoomWords; // a room word before its number: any of them
        else
            forms = {parts[i]};
        QStringList next;
        for (const QString &start : sayings)
            for (const QString &f : forms)
                next << (start.isEmpty() ? f : start + u' ' + f);
        sayings = next;
    }
    // The name's own spoken form first: it is what the board shows.
    const QString own = spokenForm(name);
    sayings.removeAll(own);
    sayings.prepend(own);
    return sayings;
}

// With "Doctor Needed" and "Assistant Needed" on the board, the first gives "doctor needed" and
// "doctor"; "needed" alone would not tell the two apart.
QStringList typeSayings(const QString &label, const QStringList &labels, const QStringList &roomNames) {
    const QString own = spokenForm(label);
    QStringList out{own};
    const QStringList words = own.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return out;
    const auto hasWord = [](const QStringList &names, const QString &self, const QString &w) {
        for (const QString &n : names)
            if (n != self && spokenForm(n).split(u' ').contains(w))
                return true;
        return false;
    };
    for (const QString &w : words)
        if (w.size() >= 3 && !out.contains(w) && !hasWord(labels, label, w) &&
            !hasWord(roomNames, QString(), w))
            out << w;
    return out;
}

namespace {
QStringList phrasesOf(const QList<std::pair<QString, qsizetype>> &meanings) {
    QStringList out;
    for (const auto &[phrase, index] : meanings)
        out << phrase; // each once: vocabulary() takes a saying for one name only
    return out;
}
} // namespace

QStringList Vocabulary::roomPhrases() const {
    return phrasesOf(rooms);
}

QStringList Vocabulary::typePhrases() const {
    return phrasesOf(types);
}

// `taken` spans rooms and types, and rooms go first: a saying both could claim belongs to the
// room, and each phrase has one meaning.
Vocabulary vocabulary(const QList<Room> &rooms, const QList<AlertType> &types) {
    Vocabulary v;
    QStringList roomNames, labels;
    for (const Room &r : rooms)
        roomNames << r.name;
    for (const AlertType &t : types)
        labels << t.label;
    QSet<QString> taken;
    QSet<qint64> numbers; // those rooms have, after a room word
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        for (const QString &saying : roomSayings(rooms[i].name))
            if (!saying.isEmpty() && !taken.contains(saying)) { // two rooms said alike: the first
                taken.insert(saying);
                v.rooms.append({saying, i});
            }
        // "Op 2" contributes 2; a number without a room word before it, as in "Suite 5", gives
        // nothing to build decoys around.
        const QStringList parts = tokens(rooms[i].name);
        for (qsizetype p = 0; p + 1 < parts.size(); ++p)
            if (kRoomWords.contains(parts[p]) && isNumber(parts[p + 1]))
                numbers.insert(parts[p + 1].toLongLong());
    }
    for (qsizetype i = 0; i < types.size(); ++i)
        for (const QString &saying : typeSayings(types[i].label, labels, roomNames))
            if (!saying.isEmpty() && !taken.contains(saying)) {
                taken.insert(saying);
                v.types.append({saying, i});
            }
    // Rooms the board lacks, said as its rooms are: the numbers up to twenty and around its own.
    if (!numbers.isEmpty()) {
        QSet<qint64> near;
        for (qint64 n = 1; n <= 20; ++n)
            near.insert(n);
        for (const qint64 n : numbers)
            for (qint64 d = -3; d <= 3; ++d)
                if (n + d > 0)
                    near.insert(n + d);
        QList<qint64> sorted(near.begin(), near.end());
        std::sort(sorted.begin(), sorted.end());
        for (const qint64 n : sorted) {
            if (numbers.contains(n))
                continue;
            // Each missing number is paired with each room word, unless a room or type already has
            // that exact phrase, which must keep its meaning.
            for (const QString &w : kRoomWords)
                for (const QString &said : numberSayings(n))
                    if (const QString decoy = w + u' ' + said; !taken.contains(decoy))
                        v.decoys << decoy;
        }
    }
    v.outside = SpeechGrammar::outsideWords(v.roomPhrases() + v.decoys, v.typePhrases());
    return v;
}

QString toBoardSpelling(const QString &words, const Vocabulary &v, const QList<Room> &rooms,
                        const QList<AlertType> &types) {
    QList<std::pair<QString, QString>> forms;
    for (const auto &[phrase, index] : v.rooms)
        forms.append({phrase, rooms[index].name});
    for (const auto &[phrase, index] : v.types)
        if (phrase == spokenForm(types[index].label)) // a short form stays as said
            forms.append({phrase, types[index].label});
    // Longest first, so "op twenty one" is rewritten before "op twenty" can take its beginning;
    // the stable sort leaves rooms ahead of types of equal length.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    QString out = words.toLower().simplified();
    QList<std::pair<qsizetype, qsizetype>> taken;
    for (const auto &[form, name] : forms) {
        // After a replacement the search goes on from inside the name just written; the overlap
        // test turns down hits there.
        for (qsizetype at = findWhole(out, form); at >= 0; at = findWhole(out, form, at + 1)) {
            const qsizetype end = at + form.size();
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const auto &t) { return at < t.second && end > t.first; }))
                continue;
            out.replace(at, form.size(), name);
            // Forms run by length, not by position, so names may already stand to the right.
            // "operatory two" to "Op 2" shrinks the text by 9, and their ranges move left with it.
            const qsizetype shift = name.size() - form.size();
            for (auto &t : taken)
                if (t.first >= end) {
                    t.first += shift;
                    t.second += shift;
                }
            taken.append({at, at + name.size()});
        }
    }
    return out;
}

Match matchSpoken(const QString &words, const Vocabulary &v, const QList<Room> &rooms,
                  const QList<AlertType> &types) {
    Match match;
    QString t = words.toLower().simplified();
    const QStringList heard = t.split(u' ', Qt::SkipEmptyParts);
    // One word from the way out drops the whole command, even when a room or type was also heard.
    const bool wayOut =
        std::any_of(heard.cbegin(), heard.cend(), [&](const QString &w) { return v.outside.contains(w); });
    if (!t.isEmpty() && !wayOut) {
        // The room first, on its own words; those words are then out of the type's reach.
        using Pair = std::pair<QString, qsizetype>;
        const auto [room, roomAt] = longestIn<Pair>(t, v.rooms, [](const Pair &p) { return p.first; });
        const auto [decoy, decoyAt] = longestIn<QString>(t, v.decoys, [](const QString &p) { return p; });
        const qsizetype roomLength = room >= 0 ? v.rooms[room].first.size() : 0;
        const qsizetype decoyLength = decoy >= 0 ? v.decoys[decoy].size() : 0;
        // A longer decoy beats the room: with "Op 20" but no 21 on the board, "op twenty one"
        // holds the room's "op twenty" (9 characters) and the decoy (13), and names no room. At
        // equal length the room wins.
        if (room >= 0 && roomLength >= decoyLength) {
            match.room = rooms[v.rooms[room].second];
            // Masked with as many '#' as it had characters; no saying contains that sign, so a
            // type cannot be found in the room's words.
            t.replace(roomAt, roomLength, QString(roomLength, u'#'));
        } else if (decoy >= 0) {
            // A decoy's words are used up too, but a type beside them still counts: "doctor op
            // six" can keep its type and ask for a room.
            t.replace(decoyAt, decoyLength, QString(decoyLength, u'#'));
        }
        const auto [type, typeAt] = longestIn<Pair>(t, v.types, [](const Pair &p) { return p.first; });
        if (type >= 0)
            match.type = types[v.types[type].second];
    }
    if (!match.room && !match.type)
        match.status = QStringLiteral("Could not match a room or alert type.\nTry: \"Doctor in Op 3\"");
    else if (!match.room)
        match.status = QStringLiteral("Alert matched — select a room below.");
    else if (!match.type)
        match.status = QStringLiteral("Room matched — tap an alert type below.");
    else
        match.status = QStringLiteral("Matched! Tap Send to page.");
    return match;
}

} // namespace VoiceMatch
