#include "voice/VoiceMatch.h"

#include <algorithm>

namespace VoiceMatch {
namespace {

/// `part` stands in `t` with no letter or digit directly before or after it.
bool standsAsWords(const QString &t, const QString &part) {
    if (part.isEmpty())
        return false;
    for (qsizetype at = t.indexOf(part); at >= 0; at = t.indexOf(part, at + 1)) {
        const qsizetype end = at + part.size();
        const bool openBefore = at == 0 || !t.at(at - 1).isLetterOrNumber();
        const bool openAfter = end == t.size() || !t.at(end).isLetterOrNumber();
        if (openBefore && openAfter)
            return true;
    }
    return false;
}

/// The index of the best-named entry: the highest score, then the longer name, then the earlier one.
template <typename T, typename NameOf>
std::pair<qsizetype, double> best(const QString &t, const QList<T> &entries, NameOf nameOf) {
    qsizetype bestIndex = -1;
    double bestScore = 0;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = nameOf(entries[i]).toLower();
        const double score = _fuzzyScore(t, name);
        if (bestIndex < 0 || score > bestScore || (score == bestScore && name.size() > bestLength)) {
            bestIndex = i;
            bestScore = score;
            bestLength = name.size();
        }
    }
    return {bestIndex, bestScore};
}

const char *const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char *const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};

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
    const auto flush = [&] {
        if (!run.isEmpty())
            words << (runIsDigits ? numberWords(run.toLongLong()) : run.toLower());
        run.clear();
    };
    for (const QChar c : name) {
        if (c.isDigit() || c.isLetter()) {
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

QString toBoardSpelling(const QString &words, const QStringList &names) {
    QList<std::pair<QString, QString>> forms; // spoken form → name
    for (const QString &name : names)
        if (const QString form = spokenForm(name); !form.isEmpty())
            forms.append({form, name});
    std::stable_sort(forms.begin(), forms.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // Said words stay lower case; a name put back is marked by its position so a shorter name
    // cannot match inside a longer one already put back.
    QString out = words.toLower().simplified();
    QList<std::pair<qsizetype, qsizetype>> taken; // [start, end) of names already put back
    for (const auto &[form, name] : forms) {
        for (qsizetype at = out.indexOf(form); at >= 0; at = out.indexOf(form, at + 1)) {
            const qsizetype end = at + form.size();
            const bool openBefore = at == 0 || !out.at(at - 1).isLetterOrNumber();
            const bool openAfter = end == out.size() || !out.at(end).isLetterOrNumber();
            const bool free = std::none_of(taken.begin(), taken.end(),
                                           [&](const auto &t) { return at < t.second && end > t.first; });
            if (!openBefore || !openAfter || !free)
                continue;
            out.replace(at, form.size(), name);
            const qsizetype shift = name.size() - form.size();
            for (auto &t : taken)
                if (t.first >= end) {
                    t.first += shift;
                    t.second += shift;
                }
            taken.append({at, at + name.size()});
            at += name.size() - 1;
        }
    }
    return out;
}

double _fuzzyScore(const QString &t, const QString &name) {
    if (standsAsWords(t, name))
        return 1.0;
    const QStringList words = name.split(u' ');
    if (name.isEmpty() || words.isEmpty())
        return 0;
    int counted = 0;
    for (const QString &word : words)
        if (word.size() >= 3 && standsAsWords(t, word))
            ++counted;
    return double(counted) / double(words.size());
}

Match _parseTranscript(const QString &words, const QList<Room> &rooms, const QList<ButtonType> &types) {
    const QString t = words.toLower();
    Match match;
    const auto [room, roomScore] = best(t, rooms, [](const Room &r) { return r.name; });
    if (room >= 0 && roomScore > kRoomThreshold)
        match.room = rooms[room];
    const auto [type, typeScore] = best(t, types, [](const ButtonType &b) { return b.label; });
    if (type >= 0 && typeScore > kTypeThreshold)
        match.type = types[type];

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
