/*
 * Decides whether an offered version is ahead of this build, comparing three numeric components
 * from the left. An unreadable version on either side counts as not newer.
 */
#include "update/UpdateVersion.h"

#include "core/Version.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {
/// The first three components; nullopt when any piece, counted or not, is not a decimal integer.
std::optional<std::array<qulonglong, 3>> components(const QString &version) {
    // Missing pieces stay 0, so "2.1" equals "2.1.0".
    std::array<qulonglong, 3> out{0, 0, 0};
    const QStringList pieces = version.split(u'.');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        bool ok = !piece.isEmpty();
        for (const QChar c : piece)
            ok = ok && c >= u'0' && c <= u'9';
        // A number too large for qulonglong clears ok as well.
        const qulonglong value = ok ? piece.toULongLong(&ok) : 0;
        if (!ok)
            return std::nullopt;
        if (i < 3)
            out[size_t(i)] = value;
    }
    return out;
}
} // namespace

QString UpdateVersion::current() {
    return QStringLiteral(MENDORA_VERSION);
}

bool UpdateVersion::isNewer(const QString &offered) {
    const auto theirs = components(offered);
    const auto ours = components(current());
    if (!theirs || !ours)
        return false;
    // The first difference decides: 1.10.0 beats 1.9.5 because 10 > 9.
    for (size_t i = 0; i < 3; ++i) {
        if ((*theirs)[i] != (*ours)[i])
            return (*theirs)[i] > (*ours)[i];
    }
    return false;
}
