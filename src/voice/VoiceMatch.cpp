#include "voice/VoiceMatch.h"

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

} // namespace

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
